// SPDX-License-Identifier: MIT
#include "window_fixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/f_main.h"
#include "app/drawing_area.h"
#include "sim/run.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"
#include "draw/raster.h"

namespace vxtest {

namespace {

// Set by start() and cleared by stop(), this pointer lets the free lookup functions and the static
// wait_for_run() reach the window without being handed a fixture. It owns nothing; window_ does.
// There is one slot, so the lookups follow whichever fixture started last.
vx::Tf_main* started_window = nullptr;

} // namespace

WindowFixture::WindowFixture() = default;
WindowFixture::~WindowFixture() = default;

vx::Tf_main* f_main() { return started_window; }
vx::Tf_lp* f_lp() { return component<vx::Tf_lp>(started_window, "f_lp"); }
vx::Tf_dane* f_dane() { return component<vx::Tf_dane>(started_window, "f_dane"); }

QObject* find_component(const QObject* parent, const QString& name, const char* type)
{
    // The search is recursive and the first match wins. Checking the type as well as the name is
    // what makes the static_cast in component() valid.
    for (QObject* child : parent->findChildren<QObject*>(name))
        if (child->inherits(type))
            return child;
    qFatal("%s has no %s named %s", qPrintable(parent->objectName()), type, qPrintable(name));
}

QTableView* grid() { return component<QTableView>(f_dane(), "grid"); }

void type_into_cell(int col, int row, const QString& text)
{
    QAbstractItemModel* cells = grid()->model();
    // Columns and rows count from 1 here and from 0 in the model, so cell (1, 1) is index (0, 0).
    QVERIFY(cells->setData(cells->index(row - 1, col - 1), text, Qt::EditRole));
}

vx::DrawingArea* bvl() { return component<vx::DrawingArea>(started_window, "bvl"); }
QLineEdit* main_edit(const QString& name) { return component<QLineEdit>(started_window, name); }
QToolButton* tool_button(const QString& name)
{
    return component<QToolButton>(started_window, name);
}

void WindowFixture::start()
{
    dialogs_shown.clear();
    errors.clear();
    in_settings = nullptr;
    in_table = nullptr;
    in_file_dialog = nullptr;
    real_file_dialogs = false;
    window_ = std::make_unique<vx::Tf_main>(*this);
    started_window = window_.get();
    window_->resize(640, 480);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void WindowFixture::stop()
{
    // Cleared before the window goes, so f_main() gives null during the teardown instead of a
    // half-destroyed window.
    started_window = nullptr;
    window_.reset();
}

void WindowFixture::show_modal(QDialog& dialog)
{
    dialogs_shown << dialog.objectName();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The callback runs synchronously while the dialog is on screen, so the caller resumes only
    // once the dialog is closed, as after a modal exec().
    if (&dialog == f_lp() && in_settings)
        in_settings(*f_lp());
    if (&dialog == f_dane() && in_table)
        in_table(*f_dane());
    dialog.close();
}

QString WindowFixture::choose_file(QFileDialog& dialog)
{
    // Dialogs shown this way are not entered in dialogs_shown.
    if (real_file_dialogs)
        return vx::DesktopPrompts().choose_file(dialog);
    dialogs_shown << dialog.objectName();
    return in_file_dialog ? in_file_dialog(dialog) : QString();
}

void WindowFixture::error_box(const QString& text) { errors << text; }

void WindowFixture::settings_flow()
{
    QTest::mouseClick(tool_button("btn_gensys"), Qt::LeftButton);
}

void WindowFixture::run()
{
    QTest::mouseClick(tool_button("btn_run"), Qt::LeftButton);
    QVERIFY(wait_for_run());
}

bool WindowFixture::wait_for_run(int timeout_ms)
{
    // qWaitFor keeps processing events between its checks, so the window stays live while the run
    // goes on; false means the time ran out.
    return QTest::qWaitFor([] { return !f_main()->run_in_progress(); }, timeout_ms);
}

void answer_dialogs(std::shared_ptr<DialogAnswers> answers)
{
    // Each shot arms the next, which makes a 20 ms poll that also fires inside a dialog's own
    // event loop. The captured shared_ptr keeps the answers alive until the shot that finds done
    // set.
    QTimer::singleShot(20, [answers] {
        if (answers->done)
            return;
        QWidget* top = QApplication::activeModalWidget();
        // Looks again before acting: an answer may start a nested loop.
        answer_dialogs(answers);
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
            answers->questions << box->text();
            for (QAbstractButton* b : box->buttons())
                answers->buttons << b->text();
            // The reply has to be one of the box's standard buttons, since button() gives null for
            // others.
            box->button(QMessageBox::StandardButton(answers->reply))->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(top)) {
            if (answers->files.isEmpty()) {
                dialog->reject();
            } else {
                // Typed as the user types it: the name in its folder.
                const QFileInfo file(answers->files.takeFirst());
                // For "/tmp/a/b.txt" the directory becomes "/tmp/a" and the typed name "b.txt".
                dialog->setDirectory(file.absolutePath());
                component<QLineEdit>(dialog, "fileNameEdit")->setText(file.fileName());
                // accept() is protected in QFileDialog but public in QDialog; the call is virtual,
                // so QFileDialog's version still runs.
                static_cast<QDialog*>(dialog)->accept();
            }
        }
    });
}

QImage reference_picture(const vx::SystemState& s, int width, int height)
{
    vx::SystemState c = copy_state(s);
    vx::Raster raster(width, height);
    vx::run_simulation(c, raster);
    // The QImage only borrows the raster's pixels, so copy() must detach it before raster is
    // destroyed on return. The stride is passed because QImage otherwise assumes rows padded to 4
    // bytes: a width of 101 would be read as 104.
    return QImage(raster.pixels(), width, height, width, QImage::Format_Grayscale8).copy();
}

int differing_pixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    int n = 0;
    // Starting both loops at 1 leaves out row 0 and column 0: a 640 x 443 pair has 639 * 442 =
    // 282438 pixels compared.
    for (int y = 1; y < ga.height(); ++y) {
        const uchar* ra = ga.constScanLine(y);
        const uchar* rb = gb.constScanLine(y);
        for (int x = 1; x < ga.width(); ++x)
            n += ra[x] != rb[x];
    }
    return n;
}

int black_pixels(const QImage& picture)
{
    const QImage g = picture.convertToFormat(QImage::Format_Grayscale8);
    int n = 0;
    for (int y = 0; y < g.height(); ++y) {
        const uchar* row = g.constScanLine(y);
        // Counts from column 0 and row 0, unlike differing_pixels(), and takes only gray value 0
        // as black.
        for (int x = 0; x < g.width(); ++x)
            n += row[x] == 0;
    }
    return n;
}

} // namespace vxtest
