// SPDX-License-Identifier: MIT
// What the window tests share: fresh windows for every test, the user's
// answers in place of the modal dialogs and file dialogs, the texts that
// reached the error box, the windows' components found by object name,
// and the picture that a run of a system draws.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QTableView>
#include <QToolButton>

#include "sim/body.h"
#include "ui/prompts.h"

// Doubles compared bit for bit; QCOMPARE compares them fuzzily.
#define VX_COMPARE_EXACT(actual, expected)                            \
    QVERIFY2(std::bit_cast<std::uint64_t>(double(actual)) ==          \
                 std::bit_cast<std::uint64_t>(double(expected)),      \
             qPrintable(QStringLiteral(#actual " is %1, expected %2") \
                            .arg(double(actual), 0, 'g', 17)          \
                            .arg(double(expected), 0, 'g', 17)))

namespace vx {
class DrawingArea;
class Tf_main;
class Tf_lp;
class Tf_dane;
} // namespace vx

namespace vxtest {

// The user's part, scripted: the fixture is the prompts the window is
// given.
class WindowFixture : public vx::Prompts {
public:
    WindowFixture();
    ~WindowFixture() override;

    // Creates the main window, and with it the two dialogs, and shows it
    // with a client area of 640 x 480, so the drawing area is 640 x 443.
    void start();
    // Destroys the main window with its dialogs.
    void stop();

    // What the user does while f_lp or f_dane is shown; the dialog is on
    // screen during the call and closed after it. Unset: OK at once.
    std::function<void(vx::Tf_lp&)> in_settings;
    std::function<void(vx::Tf_dane&)> in_table;
    // The path that the user picks in a file dialog; empty cancels.
    std::function<QString(QFileDialog&)> in_file_dialog;
    // Qt's real file dialogs are shown instead (see answer_dialogs).
    bool real_file_dialogs = false;

    QStringList dialogs_shown; // object names, in order
    QStringList errors;        // error box texts, in order

    // The settings flow through the settings button.
    void settings_flow();
    // Clicks the run button and waits until the run has ended.
    void run();
    // Waits for a run in progress to end.
    static bool wait_for_run(int timeout_ms = 20000);

    void show_modal(QDialog& dialog) override;
    QString choose_file(QFileDialog& dialog) override;
    void error_box(const QString& text) override;

private:
    std::unique_ptr<vx::Tf_main> window_;
};

// The windows of the fixture that has started, between start() and stop().
vx::Tf_main* f_main();
vx::Tf_lp* f_lp();
vx::Tf_dane* f_dane();

// The component of that name among parent's descendants; a missing one
// ends the test program, since no test can go on without it.
QObject* find_component(const QObject* parent, const QString& name, const char* type);
template <class W>
W* component(const QObject* parent, const QString& name)
{
    return static_cast<W*>(find_component(parent, name, W::staticMetaObject.className()));
}

// The body table's grid, and a text put into its cell (col, row) as the
// cell editor hands it over; col and row count as in Tf_dane::cell.
QTableView* grid();
void type_into_cell(int col, int row, const QString& text);

// Components of the main window.
vx::DrawingArea* bvl();
QLineEdit* main_edit(const QString& name);
QToolButton* tool_button(const QString& name);

// The user at Qt's real dialogs, for tests that let the program show its
// own file dialogs (real_file_dialogs): each showing of a file
// dialog picks the next of `files` and accepts it, or cancels when none is
// left; every message box is recorded and answered with `reply`. Works
// until `done` is set.
struct DialogAnswers {
    QStringList files;
    int reply = 0x00010000; // QMessageBox::No
    QStringList questions;  // the message boxes' texts, in order
    QStringList buttons;    // the texts of their buttons, in order
    bool done = false;
};
void answer_dialogs(std::shared_ptr<DialogAnswers> answers);

// The picture of a run of s on a raster of width x height, as the
// command-line tool writes it.
QImage reference_picture(const vx::SystemState& s, int width, int height);

// The number of pixels, outside row 0 and column 0, in which a and b differ;
// -1 when their sizes differ.
int differing_pixels(const QImage& a, const QImage& b);

int black_pixels(const QImage& picture);

} // namespace vxtest
