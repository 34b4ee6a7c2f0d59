#include "app/f_main.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/drawing_area.h"
#include "app/run_session.h"
#include "app/view_control.h"
#include "io/system_file.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"
#include "ui/hooks.h"
#include "ui/place.h"
#include "vexorbia_version.h"

// The icons live in the library's resource, which a static library has to
// register itself.
static void load_icons() { Q_INIT_RESOURCE(icons); }

namespace vx {

namespace {

// A flat picture button that takes no keyboard focus; Qt greys its icon
// for the disabled look.
QToolButton* picture_button(QWidget* parent, const char* name, int x, const char* icon,
                            int icon_size, int width, const QString& hint)
{
    QToolButton* b = place<QToolButton>(parent, name, x, 8, width, 25);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setIconSize(QSize(icon_size, icon_size));
    b->setToolTip(hint);
    return b;
}

QFileDialog* file_dialog(QWidget* parent, const char* name, const QString& title,
                         QFileDialog::AcceptMode mode)
{
    auto* d = new QFileDialog(parent, title);
    d->setObjectName(QLatin1String(name));
    d->setAcceptMode(mode);
    d->setNameFilter(QStringLiteral("Pliki z systemami (*.ssf)"));
    d->setDefaultSuffix(QStringLiteral("ssf"));
    if (mode == QFileDialog::AcceptOpen) {
        d->setFileMode(QFileDialog::ExistingFile);
    } else {
        d->setFileMode(QFileDialog::AnyFile);
        d->setOption(QFileDialog::DontConfirmOverwrite);
    }
    return d;
}

std::string file_name(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Shows the file dialog, starting with the file `last`; the chosen path,
// which `last` then holds, or "" when the user cancelled.
QString ask_for_file(QFileDialog& dialog, QString& last)
{
    dialog.selectFile(last);
    const QString path = choose_file(dialog);
    if (!path.isEmpty())
        last = path;
    return path;
}

} // namespace

Tf_main::Tf_main()
{
    load_icons();
    setObjectName(QStringLiteral("f_main"));
    setWindowTitle(QStringLiteral("Vexorbia v. %1 [5.XI.2k] – symulacja ruchu ciał "
                                  "pod wpływem grawitacji")
                       .arg(QLatin1String(program_version)));
    // Restored bounds of 494 x 308 with a usual frame and caption.
    resize(486, 281);
    move(232, 160);

    QVBoxLayout* column = plain_column(this);
    Panel1 = bottom_panel(this, column, 37);
    Panel1->setAutoFillBackground(true);
    bvl = new DrawingArea(this);
    bvl->setObjectName(QStringLiteral("bvl"));
    column->insertWidget(0, bvl, 1);

    build_panel();
    build_file_dialogs();
    build_run_controls();
    connect_handlers();
    view_control = new ViewControl(bvl, {ed_xs, ed_ys, ed_ox, ed_oy, ed_oz}, state,
                                   [this] { guarded([this] { start_run(); }); });
    guarded([this] { FormCreate(); });

    f_lp = new Tf_lp(this);
    f_dane = new Tf_dane(this);
}

// The buttons, the view edits and their labels at their places on Panel1.
// The edits get their start-up texts before any change handler is
// connected: they agree with the defaults that FormCreate stores.
void Tf_main::build_panel()
{
    ed_xs = place_edit(Panel1, "ed_xs", 280, 8, 57, QStringLiteral("4.0e11"));
    ed_ys = place_edit(Panel1, "ed_ys", 392, 8, 57, QStringLiteral("4.0e11"));
    Label1 = place_label(Panel1, "Label1", 224, 8, 50, 26, QStringLiteral("obszar obserwacji"));
    Label1->setWordWrap(true);
    Label2 = place_label(Panel1, "Label2", 344, 16, 46, 13, QStringLiteral("oddalenie"));
    btn_save = picture_button(Panel1, "btn_save", 176, ":/icons/save.png", 16, 41,
                              QStringLiteral("Zapisz System"));
    btn_open = picture_button(Panel1, "btn_open", 136, ":/icons/open.png", 16, 41,
                              QStringLiteral("Wczytaj System"));
    btn_gensys = picture_button(Panel1, "btn_gensys", 8, ":/icons/tools.png", 16, 89, QString());
    btn_gensys->setText(QStringLiteral("Ustawienia"));
    btn_gensys->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btn_run = picture_button(Panel1, "btn_run", 96, ":/icons/run.png", 20, 41,
                             QStringLiteral("Zapuść w ruch!"));
    Label3 = place_label(Panel1, "Label3", 552, 16, 30, 13, QStringLiteral("rot OY"));
    ed_oy = place_edit(Panel1, "ed_oy", 592, 8, 41, QStringLiteral("-45"));
    Label4 = place_label(Panel1, "Label4", 640, 16, 30, 13, QStringLiteral("rot OZ"));
    ed_oz = place_edit(Panel1, "ed_oz", 680, 8, 41, QStringLiteral("0"));
    Label6 = place_label(Panel1, "Label6", 464, 16, 30, 13, QStringLiteral("rot OX"));
    ed_ox = place_edit(Panel1, "ed_ox", 504, 8, 41, QStringLiteral("-45"));

    setTabOrder(ed_xs, ed_ys);
    setTabOrder(ed_ys, ed_oy);
    setTabOrder(ed_oy, ed_oz);
    setTabOrder(ed_oz, ed_ox);
}

void Tf_main::build_file_dialogs()
{
    opd = file_dialog(this, "opd", QStringLiteral("Wybierz plik z systemem do otwarcia"),
                      QFileDialog::AcceptOpen);
    svd = file_dialog(this, "svd", QStringLiteral("Zapisz System do pliku"),
                      QFileDialog::AcceptSave);
}

// The progress and the cancel button beside the panel's edits, hidden
// until a run has lasted half a second, and Escape to cancel.
void Tf_main::build_run_controls()
{
    run_progress = place<QProgressBar>(Panel1, "run_progress", 736, 8, 129, 21);
    run_progress->setRange(0, 1000);
    run_progress->setFormat(QStringLiteral("%p%"));
    run_progress->hide();
    btn_cancel = place<QPushButton>(Panel1, "btn_cancel", 872, 6, 75, 25);
    btn_cancel->setText(QStringLiteral("Przerwij"));
    btn_cancel->setToolTip(QStringLiteral("Przerwij ruch (Esc)"));
    btn_cancel->setFocusPolicy(Qt::NoFocus);
    btn_cancel->hide();

    cancel_key_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel_key_->setEnabled(false);

    // The picture is brought up to date well over 20 times a second.
    run_timer_.setInterval(30);
}

void Tf_main::connect_handlers()
{
    connect(btn_gensys, &QToolButton::clicked, this, &Tf_main::btn_gensysClick);
    connect(btn_run, &QToolButton::clicked, this, &Tf_main::btn_runClick);
    connect(btn_save, &QToolButton::clicked, this, &Tf_main::btn_saveClick);
    connect(btn_open, &QToolButton::clicked, this, &Tf_main::btn_openClick);
    connect(ed_xs, &QLineEdit::textChanged, this, &Tf_main::ed_xsChange);
    connect(ed_ys, &QLineEdit::textChanged, this, &Tf_main::ed_ysChange);
    connect(ed_ox, &QLineEdit::textChanged, this, &Tf_main::ed_oxChange);
    connect(ed_oy, &QLineEdit::textChanged, this, &Tf_main::ed_oyChange);
    connect(ed_oz, &QLineEdit::textChanged, this, &Tf_main::ed_ozChange);
    connect(btn_cancel, &QPushButton::clicked, this, &Tf_main::cancel_run);
    connect(cancel_key_, &QShortcut::activated, this, &Tf_main::cancel_run);
    connect(&run_timer_, &QTimer::timeout, this, &Tf_main::run_tick);
}

Tf_main::~Tf_main()
{
    session_.reset();
    FormDestroy();
}

void Tf_main::FormCreate() { set_defaults(state); }

void Tf_main::FormDestroy() { free_bodies(state); }

void Tf_main::btn_gensysClick()
{
    guarded([this] { edit_settings(); });
}

void Tf_main::btn_runClick()
{
    guarded([this] { start_run(); });
}

void Tf_main::btn_saveClick()
{
    guarded([this] {
        const QString path = ask_for_file(*svd, svd_file_);
        if (!path.isEmpty())
            write_system_file(file_name(path), state);
    });
}

void Tf_main::btn_openClick()
{
    guarded([this] {
        const QString path = ask_for_file(*opd, opd_file_);
        if (!path.isEmpty())
            open_system(path);
    });
}

void Tf_main::open_system(const QString& path)
{
    opd_file_ = path;
    read_system_file(file_name(path), state);
    settings_to_dialog();
    bodies_to_grid();
}

void Tf_main::start_run()
{
    if (session_)
        return;
    // The worker's last act: the window learns of the end through its
    // event queue, without waiting for the next refresh.
    const std::uint64_t run = ++run_count_;
    session_ = std::make_unique<RunSession>(state, bvl->width(), bvl->height(), [this, run] {
        QMetaObject::invokeMethod(this, [this, run] { run_ended(run); }, Qt::QueuedConnection);
    }, path_budget);
    view_control->run_started();
    bvl->set_picture(session_->picture());
    set_running(true);
    run_progress->setValue(0);
    run_clock_.start();
    run_timer_.start();
}

void Tf_main::cancel_run()
{
    if (session_)
        session_->cancel();
}

void Tf_main::set_running(bool running)
{
    for (QWidget* w : std::initializer_list<QWidget*>{btn_gensys, btn_run, btn_open, btn_save,
                                                      ed_xs, ed_ys, ed_ox, ed_oy, ed_oz})
        w->setEnabled(!running);
    cancel_key_->setEnabled(running);
    if (!running) {
        run_progress->hide();
        btn_cancel->hide();
    }
}

void Tf_main::run_tick()
{
    if (auto picture = session_->take_changed_picture())
        bvl->set_picture(*picture);
    if (run_progress->isHidden() && run_clock_.elapsed() >= 500) {
        run_progress->show();
        btn_cancel->show();
    }
    run_progress->setValue(qRound(session_->fraction() * 1000));
}

void Tf_main::run_ended(std::uint64_t run)
{
    if (session_ && run == run_count_)
        end_run();
}

void Tf_main::end_run()
{
    run_timer_.stop();
    const std::unique_ptr<RunSession> session = std::move(session_);
    bvl->set_picture(session->picture());
    view_control->run_ended(*session);
    set_running(false);
    guarded([&session] { session->finish(); });
}

void Tf_main::closeEvent(QCloseEvent* event)
{
    if (session_) {
        run_timer_.stop();
        session_.reset();
        set_running(false);
    }
    QWidget::closeEvent(event);
}

} // namespace vx
