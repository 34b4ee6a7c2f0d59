// What the window tests share: fresh windows for every test, the user's
// answers in place of the modal dialogs and file dialogs, the texts that
// reached the error box, and the picture that a run of a system draws.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>

#include <QFileDialog>
#include <QImage>
#include <QStringList>

#include "sim/body.h"

// Doubles compared bit for bit; QCOMPARE compares them fuzzily.
#define VX_COMPARE_EXACT(actual, expected)                                                     \
    QVERIFY2(std::bit_cast<std::uint64_t>(double(actual)) ==                                   \
                 std::bit_cast<std::uint64_t>(double(expected)),                               \
             qPrintable(QStringLiteral(#actual " is %1, expected %2")                           \
                            .arg(double(actual), 0, 'g', 17)                                    \
                            .arg(double(expected), 0, 'g', 17)))

namespace vx {
class Tf_lp;
class Tf_dane;
} // namespace vx

namespace vxtest {

class WindowFixture {
public:
    // Creates the three windows and shows the main window with a client
    // area of 640 x 480, so the drawing area is 640 x 443.
    void start();
    // Destroys the windows and puts the real dialogs back.
    void stop();

    // What the user does while f_lp or f_dane is shown; the dialog is on
    // screen during the call and closed after it. Unset: OK at once.
    std::function<void(vx::Tf_lp&)> in_settings;
    std::function<void(vx::Tf_dane&)> in_table;
    // The path that the user picks in a file dialog; empty cancels.
    std::function<QString(QFileDialog&)> in_file_dialog;

    QStringList dialogs_shown; // object names, in order
    QStringList errors;        // error box texts, in order

    // The settings flow through the settings button.
    void settings_flow();
    // Clicks the run button and waits until the run has ended.
    void run();
    // Waits for a run in progress to end.
    static bool wait_for_run(int timeout_ms = 20000);
};

// A whole copy of a system, bodies included.
vx::SystemState copy_of(const vx::SystemState& s);

// The picture of a run of s on a raster of width x height, as the
// command-line tool writes it.
QImage reference_picture(const vx::SystemState& s, int width, int height);

// The number of pixels, outside row 0 and column 0, in which a and b differ;
// -1 when their sizes differ.
int differing_pixels(const QImage& a, const QImage& b);

int black_pixels(const QImage& picture);

} // namespace vxtest
