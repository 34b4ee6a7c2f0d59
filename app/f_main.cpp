// SPDX-License-Identifier: MIT
#include "app/f_main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/drawing_area.h"
#include "app/file_dialogs.h"
#include "app/help_box.h"
#include "app/run_session.h"
#include "app/view_control.h"
#include "io/system_file.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"
#include "ui/prompts.h"
#include "ui/place.h"
#include "vexorbia_version.h"

// The icons live in the library's resource, which a static library has to
// register itself.
static void load_icons() { Q_INIT_RESOURCE(icons); }

namespace vx {

namespace {

// A command with its keys: the platform's standard keys for it, if it has
// any, and then those of `own` that they lack.
QAction* command(QWidget* window, const char* name, const QString& text, QList<QKeySequence> own,
                 QKeySequence::StandardKey standard = QKeySequence::UnknownKey)
{
    auto* a = new QAction(text, window);
    a->setObjectName(QLatin1String(name));
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    for (const QKeySequence& k : own)
        if (!keys.contains(k))
            keys << k;
    a->setShortcuts(keys);
    window->addAction(a);
    return a;
}

// The keys of a command as the user reads them: "F5, Ctrl+R".
QString keys_text(const QAction* a)
{
    QStringList keys;
    for (const QKeySequence& k : a->shortcuts())
        keys << k.toString(QKeySequence::NativeText);
    return keys.join(QStringLiteral(", "));
}

// A hint followed by the command's keys: "Zapuść w ruch! (F5, Ctrl+R)".
QString with_keys(const QString& hint, const QAction* a)
{
    return QStringLiteral("%1 (%2)").arg(hint, keys_text(a));
}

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

std::string file_name(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Shows the file dialog, starting with the file `last`, or with no file in
// `folder` (the working folder until a file has been chosen); the chosen
// path, which `last` then holds, or "" when the user cancelled.
QString ask_for_file(Prompts& prompts, QFileDialog& dialog, QString& last, QString& folder)
{
    if (last.isEmpty()) {
        dialog.setDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
        dialog.selectFile(QString());
    } else {
        dialog.selectFile(last);
    }
    const QString path = prompts.choose_file(dialog);
    if (!path.isEmpty()) {
        last = path;
        folder = QFileInfo(path).absolutePath();
    }
    return path;
}

// The one local file of a drag, when it is a system file by its name.
QString dragged_system_file(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().first();
    if (!url.isLocalFile() ||
        QFileInfo(url.toLocalFile()).suffix().compare(QLatin1String("ssf"), Qt::CaseInsensitive) !=
            0)
        return {};
    return url.toLocalFile();
}

} // namespace

Tf_main::Tf_main(Prompts& prompts) : prompts_(prompts)
{
    load_icons();
    setObjectName(QStringLiteral("f_main"));
    set_caption(tr("symulacja ruchu ciał pod wpływem grawitacji"));
    setAcceptDrops(true);
    // Restored bounds of 494 x 308 with a usual frame and caption.
    resize(486, 281);
    move(232, 160);

    QVBoxLayout* column = plain_column(this);
    Panel1 = bottom_panel(this, column, 37);
    Panel1->setAutoFillBackground(true);
    bvl = new DrawingArea(this);
    bvl->setObjectName(QStringLiteral("bvl"));
    column->insertWidget(0, bvl, 1);

    build_actions();
    build_panel();
    build_file_dialogs();
    build_run_controls();
    connect_handlers();
    view_control = new ViewControl(bvl, {ed_xs, ed_ys, ed_ox, ed_oy, ed_oz}, state, prompts_,
                                   [this] { guarded(prompts_, [this] { start_run(); }); });
    guarded(prompts_, [this] { FormCreate(); });

    f_lp = new Tf_lp(this);
    f_dane = new Tf_dane(this);
    help = new HelpBox(this, {{tr("Ustawienia"), keys_text(act_settings)},
                              {tr("Zapuść w ruch!"), keys_text(act_run)},
                              {tr("Przerwij ruch"), keys_text(act_stop)},
                              {tr("Wczytaj System"), keys_text(act_open)},
                              {tr("Zapisz System"), keys_text(act_save)},
                              {tr("Pomoc"), keys_text(act_help)},
                              {tr("Zakończ"), keys_text(act_quit)}});
    // Closing the help gives the keys back to the main window at once.
    connect(help, &QDialog::finished, this, [this] { activateWindow(); });
}

void Tf_main::build_actions()
{
    act_settings = command(this, "act_settings", tr("Ustawienia"), {Qt::Key_F2});
    act_run = command(this, "act_run", tr("Zapuść w ruch!"),
                      {Qt::Key_F5, QKeySequence(Qt::CTRL | Qt::Key_R)});
    act_open = command(this, "act_open", tr("Wczytaj System"), {QKeySequence(Qt::CTRL | Qt::Key_O)},
                       QKeySequence::Open);
    act_save = command(this, "act_save", tr("Zapisz System"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
                       QKeySequence::Save);
    act_stop = command(this, "act_stop", tr("Przerwij ruch"), {Qt::Key_Escape});
    act_stop->setEnabled(false);
    act_quit = command(this, "act_quit", tr("Zakończ"), {QKeySequence(Qt::CTRL | Qt::Key_Q)},
                       QKeySequence::Quit);
    act_help = command(this, "act_help", tr("Pomoc"), {Qt::Key_F1}, QKeySequence::HelpContents);
}

// The buttons, the view edits and their labels at their places on Panel1.
// The edits get their start-up texts before any change handler is
// connected: they agree with the defaults that FormCreate stores.
void Tf_main::build_panel()
{
    ed_xs = place_edit(Panel1, "ed_xs", 280, 8, 57, QStringLiteral("4.0e11"));
    ed_ys = place_edit(Panel1, "ed_ys", 392, 8, 57, QStringLiteral("4.0e11"));
    Label1 = place_label(Panel1, "Label1", 224, 8, 50, 26, tr("obszar obserwacji"));
    Label1->setWordWrap(true);
    Label2 = place_label(Panel1, "Label2", 344, 16, 46, 13, tr("oddalenie"));
    btn_save = picture_button(Panel1, "btn_save", 176, ":/icons/save.png", 16, 41,
                              with_keys(tr("Zapisz System"), act_save));
    btn_open = picture_button(Panel1, "btn_open", 136, ":/icons/open.png", 16, 41,
                              with_keys(tr("Wczytaj System"), act_open));
    // Its hint only names its key.
    btn_gensys = picture_button(Panel1, "btn_gensys", 8, ":/icons/tools.png", 16, 89,
                                with_keys(tr("Ustawienia"), act_settings));
    btn_gensys->setText(tr("Ustawienia"));
    btn_gensys->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btn_run = picture_button(Panel1, "btn_run", 96, ":/icons/run.png", 20, 41,
                             with_keys(tr("Zapuść w ruch!"), act_run));
    Label3 = place_label(Panel1, "Label3", 552, 16, 30, 13, tr("rot OY"));
    ed_oy = place_edit(Panel1, "ed_oy", 592, 8, 41, QStringLiteral("-45"));
    Label4 = place_label(Panel1, "Label4", 640, 16, 30, 13, tr("rot OZ"));
    ed_oz = place_edit(Panel1, "ed_oz", 680, 8, 41, QStringLiteral("0"));
    Label6 = place_label(Panel1, "Label6", 464, 16, 30, 13, tr("rot OX"));
    ed_ox = place_edit(Panel1, "ed_ox", 504, 8, 41, QStringLiteral("-45"));

    setTabOrder(ed_xs, ed_ys);
    setTabOrder(ed_ys, ed_oy);
    setTabOrder(ed_oy, ed_oz);
    setTabOrder(ed_oz, ed_ox);
}

void Tf_main::build_file_dialogs()
{
    const QString filter = tr("Pliki z systemami (*.ssf)");
    opd = system_file_dialog(this, "opd", tr("Wybierz plik z systemem do otwarcia"), filter, false);
    svd = system_file_dialog(this, "svd", tr("Zapisz System do pliku"), filter, true);
}

// The progress, the steps and time left, and the cancel button, over the
// drawing area's bottom-right corner, hidden until a run has lasted half a
// second.
void Tf_main::build_run_controls()
{
    run_panel = new QFrame(this);
    run_panel->setObjectName(QStringLiteral("run_panel"));
    run_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    run_panel->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(run_panel);
    row->setContentsMargins(4, 4, 4, 4);
    run_progress = new QProgressBar(run_panel);
    run_progress->setObjectName(QStringLiteral("run_progress"));
    run_progress->setRange(0, 1000);
    run_progress->setFixedWidth(90);
    run_info = new QLabel(run_panel);
    run_info->setObjectName(QStringLiteral("run_info"));
    // The text gives way first when the window is narrow.
    run_info->setMinimumWidth(1);
    btn_cancel = new QPushButton(tr("Przerwij"), run_panel);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setToolTip(with_keys(tr("Przerwij ruch"), act_stop));
    btn_cancel->setFocusPolicy(Qt::NoFocus);
    btn_cancel->setFixedWidth(75);
    row->addWidget(run_progress);
    row->addWidget(run_info, 1);
    row->addWidget(btn_cancel);
    run_panel->hide();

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
    connect(act_settings, &QAction::triggered, this, &Tf_main::btn_gensysClick);
    connect(act_run, &QAction::triggered, this, &Tf_main::btn_runClick);
    connect(act_open, &QAction::triggered, this, &Tf_main::btn_openClick);
    connect(act_save, &QAction::triggered, this, &Tf_main::btn_saveClick);
    connect(act_stop, &QAction::triggered, this, &Tf_main::cancel_run);
    connect(act_quit, &QAction::triggered, this, &QWidget::close);
    connect(act_help, &QAction::triggered, this, &Tf_main::show_help);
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
    guarded(prompts_, [this] { edit_settings(); });
}

void Tf_main::btn_runClick()
{
    guarded(prompts_, [this] { start_run(); });
}

void Tf_main::btn_saveClick()
{
    guarded(prompts_, [this] {
        const QString path = ask_for_file(prompts_, *svd, svd_file_, folder_);
        if (path.isEmpty())
            return;
        write_system_file(file_name(path), state);
        set_caption(QFileInfo(path).fileName());
    });
}

void Tf_main::btn_openClick()
{
    guarded(prompts_, [this] {
        const QString path = ask_for_file(prompts_, *opd, opd_file_, folder_);
        if (!path.isEmpty())
            open_system(path);
    });
}

void Tf_main::open_system(const QString& path)
{
    opd_file_ = path;
    folder_ = QFileInfo(path).absolutePath();
    refuse_special_file(path);
    read_system_file(file_name(path), state);
    settings_to_dialog();
    bodies_to_grid();
    set_caption(QFileInfo(path).fileName());
}

void Tf_main::set_caption(const QString& notice)
{
    setWindowTitle(QStringLiteral("Vexorbia v. %1 [5.XI.2k] – %2")
                       .arg(QLatin1String(program_version), notice));
}

// A system file dropped on the window opens as the open command opens it;
// nothing is taken while a run goes on. The drop is always a copy, whatever
// the file manager proposes: a move would let it delete the user's file.
bool Tf_main::take_as_copy(QDropEvent* event) const
{
    if (session_ || dragged_system_file(event->mimeData()).isEmpty() ||
        !(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void Tf_main::dragEnterEvent(QDragEnterEvent* event) { take_as_copy(event); }

void Tf_main::dragMoveEvent(QDragMoveEvent* event) { take_as_copy(event); }

void Tf_main::dropEvent(QDropEvent* event)
{
    if (!take_as_copy(event))
        return;
    const QString path = dragged_system_file(event->mimeData());
    guarded(prompts_, [&] { open_system(path); });
}

void Tf_main::start_run()
{
    if (session_)
        return;
    // Before the worker has the state.
    reserve_run_info_width();
    // The worker's last act: the window learns of the end through its
    // event queue, without waiting for the next refresh.
    const std::uint64_t run = ++run_count_;
    session_ = std::make_unique<RunSession>(
        state, bvl->width(), bvl->height(),
        [this, run] {
            QMetaObject::invokeMethod(
                this, [this, run] { run_ended(run); }, Qt::QueuedConnection);
        },
        path_budget);
    view_control->run_started();
    bvl->set_picture(session_->picture());
    set_running(true);
    run_progress->setValue(0);
    run_clock_.start();
    run_timer_.start();
}

bool Tf_main::change_system(const std::function<void(SystemState&)>& change)
{
    if (session_)
        return false;
    change(state);
    return true;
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
    for (QAction* a : {act_settings, act_run, act_open, act_save})
        a->setEnabled(!running);
    act_stop->setEnabled(running);
    if (!running)
        run_panel->hide();
}

void Tf_main::place_run_panel()
{
    const QRect area = bvl->geometry();
    const QSize wanted = run_panel->sizeHint();
    // It only grows during a run, when a text outgrows the room kept.
    run_panel_width_ = std::max(run_panel_width_, wanted.width());
    const int w = std::min(run_panel_width_, area.width());
    const int h = std::min(wanted.height(), area.height());
    run_panel->setGeometry(area.right() + 1 - w, area.bottom() + 1 - h, w, h);
}

void Tf_main::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place_run_panel();
}

void Tf_main::show_dialog(QDialog& dialog)
{
    prompts_.show_modal(dialog);
    activateWindow();
}

void Tf_main::show_help()
{
    help->show();
    help->raise();
    help->activateWindow();
}

void Tf_main::run_tick()
{
    if (auto picture = session_->take_changed_picture())
        bvl->set_picture(*picture);
    if (run_panel->isHidden() && run_clock_.elapsed() >= 500) {
        run_panel->show();
        run_panel->raise();
    }
    // As the command-line tool shows it: the share, the steps, the time
    // left as the time spent so far foretells it.
    const double f = session_->fraction();
    run_progress->setValue(qRound(f * 1000));
    // The share with the decimal separator of the window's language.
    run_progress->setFormat(QLocale().toString(100 * f, 'f', 1) + QLatin1Char('%'));
    const QString info = run_info_text(
        QString::number(session_->steps_done()),
        f > 0 ? QString::number(run_clock_.elapsed() / 1000.0 * (1 - f) / f, 'f', 0) : QString());
    run_info->setText(info);
    if (run_panel->isVisible())
        place_run_panel();
}

QString Tf_main::run_info_text(const QString& steps, const QString& seconds_left) const
{
    QString info = tr("kroki: %1").arg(steps);
    if (!seconds_left.isEmpty())
        info += QStringLiteral(" · ") + tr("zostało ok. %1 s").arg(seconds_left);
    return info;
}

// Room for the steps of the whole run and a time left of up to three years
// in seconds, so that the numbers change within a steady panel.
void Tf_main::reserve_run_info_width()
{
    const int step_digits = state.steps >= 1 && state.steps < 1e18
                                ? int(QString::number(state.steps, 'f', 0).size())
                                : 1;
    run_info->setText(run_info_text(QString(step_digits, u'8'), QStringLiteral("88888888")));
    run_panel->layout()->invalidate();
    run_panel_width_ = run_panel->sizeHint().width();
    run_info->clear();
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
    guarded(prompts_, [&session] { session->finish(); });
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
