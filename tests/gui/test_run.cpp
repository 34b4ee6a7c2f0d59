// SPDX-License-Identifier: MIT
// Runs from the main window: the picture they leave, the picture while
// they go on, cancelling, and faults carried back from the worker.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include "app/drawing_area.h"
#include "app/f_main.h"
#include "app/language.h"
#include "window_fixture.h"

using vxtest::component;
using vxtest::f_main;

namespace {

// Clicks through the main window as a user would and compares what it shows with pictures drawn
// directly from the same system. Short runs go through `fx.run()`, and the picture is read
// straight after it. Tests that look at a run in progress set a huge step count, click `btn_run`,
// poll the window, then cancel or close it. Messages raised by a run are read from `fx.errors`.
QWidget* panel_widget(const char* name)
{
    return component<QWidget>(component<QFrame>(f_main(), "Panel1"), name);
}

// One disabled widget among the nine is enough for false. `isEnabled()` also counts disabled
// parents, so it does not matter whether the window disables the panel or each widget.
bool panel_takes_input()
{
    for (const char* name : {"btn_gensys", "btn_run", "btn_open", "btn_save", "ed_xs", "ed_ys",
                             "ed_ox", "ed_oy", "ed_oz"})
        if (!panel_widget(name)->isEnabled())
            return false;
    return true;
}

// Not the negation of `panel_takes_input()`: a panel with some widgets enabled and some disabled
// fails both, so a half-switched panel cannot pass for either state.
bool panel_takes_no_input()
{
    for (const char* name : {"btn_gensys", "btn_run", "btn_open", "btn_save", "ed_xs", "ed_ys",
                             "ed_ox", "ed_oy", "ed_oz"})
        if (panel_widget(name)->isEnabled())
            return false;
    return true;
}

} // namespace

// Qt Test pairs a slot with its `_data` slot by name, so the two have to be renamed together.
class RunTest : public QObject {
    Q_OBJECT

    vxtest::WindowFixture fx;

private Q_SLOTS:
    // Called before each data row, not just once per test, so a row does not inherit the edits or
    // the picture of the row before.
    void init() { fx.start(); }
    void cleanup() { fx.stop(); }

    // The picture buttons find their pictures in the program's resource.
    void button_pictures_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("size");
        QTest::newRow("btn_gensys") << "btn_gensys" << 16;
        QTest::newRow("btn_run") << "btn_run" << 20;
        QTest::newRow("btn_open") << "btn_open" << 16;
        QTest::newRow("btn_save") << "btn_save" << 16;
    }
    void button_pictures()
    {
        QFETCH(QString, button);
        QFETCH(int, size);
        const auto* b = vxtest::tool_button(button);
        QCOMPARE(b->iconSize(), QSize(size, size));
        // An icon without a picture still has an `iconSize()` but lists no available sizes, so
        // this is the check that shows the resource was found.
        QCOMPARE(b->icon().availableSizes(), QList<QSize>{QSize(size, size)});
    }

    // The window's picture is the raster of a run of the same system on
    // the drawing area's size, pixel for pixel, and that is what it paints.
    void picture_equals_raster_data()
    {
        QTest::addColumn<QString>("xs");
        QTest::addColumn<QString>("ox");
        QTest::addColumn<QString>("oy");
        QTest::addColumn<QString>("oz");
        QTest::newRow("default view") << "4.0e11"
                                      << "-45"
                                      << "-45"
                                      << "0";
        QTest::newRow("seen from above") << "4.0e11"
                                         << "0"
                                         << "0"
                                         << "0";
        QTest::newRow("turned, closer") << "2.5e11"
                                        << "30"
                                        << "-10"
                                        << "75";
        QTest::newRow("orbit leaves the area") << "1e11"
                                               << "-45"
                                               << "-45"
                                               << "0";
    }
    void picture_equals_raster()
    {
        QFETCH(QString, xs);
        QFETCH(QString, ox);
        QFETCH(QString, oy);
        QFETCH(QString, oz);
        vxtest::main_edit("ed_xs")->setText(xs);
        vxtest::main_edit("ed_ox")->setText(ox);
        vxtest::main_edit("ed_oy")->setText(oy);
        vxtest::main_edit("ed_oz")->setText(oz);
        // The reference below is drawn at this fixed size, so the area has to have it before the
        // pictures can be compared.
        QCOMPARE(vxtest::bvl()->size(), QSize(640, 443));
        // Taken after the edits are filled in and before the run, so the reference and the window
        // start from the same values.
        const QImage expected = vxtest::reference_picture(f_main()->system(), 640, 443);
        fx.run();
        QVERIFY(fx.errors.isEmpty());
        // Two blank pictures would also be equal; this makes sure there is a trail to compare.
        QVERIFY(vxtest::black_pixels(expected) > 100);
        QVERIFY(vxtest::bvl()->picture() == expected);
        // `picture()` is the stored image, while `grab()` goes through the widget's painting, so
        // this covers what reaches the screen.
        QCOMPARE(vxtest::differing_pixels(vxtest::bvl()->grab().toImage(), expected), 0);
    }

    // Trails survive whatever makes the window paint again; a resize keeps
    // the picture until the next run, which takes the new size.
    void repaints_keep_trails()
    {
        fx.run();
        const QImage expected = vxtest::bvl()->picture();
        QVERIFY(vxtest::black_pixels(expected) > 100);

        // A window laid exactly over the main one. It must really be exposed before it is hidden,
        // or nothing would have been covered.
        QWidget cover;
        cover.setGeometry(f_main()->geometry());
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        cover.hide();
        f_main()->hide();
        f_main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f_main()));
        vxtest::bvl()->repaint();
        QCOMPARE(vxtest::differing_pixels(vxtest::bvl()->grab().toImage(), expected), 0);

        f_main()->resize(800, 600);
        // The tool panel keeps its 37 rows: 480 - 443 before, 600 - 563 now. The new layout may
        // arrive later through the event loop, hence the polling.
        QTRY_COMPARE(vxtest::bvl()->size(), QSize(800, 563));
        QVERIFY(vxtest::bvl()->picture() == expected);
        const QImage grown = vxtest::bvl()->grab().toImage();
        // The old picture stays unscaled in the top left corner, and the 160 columns gained on the
        // right (640 to 799) hold no trail.
        QCOMPARE(vxtest::differing_pixels(grown.copy(0, 0, 640, 443), expected), 0);
        QCOMPARE(vxtest::black_pixels(grown.copy(640, 0, 160, 563)), 0);

        const QImage next = vxtest::reference_picture(f_main()->system(), 800, 563);
        fx.run();
        QVERIFY(vxtest::bvl()->picture() == next);
    }

    // A long run shows its trails as it goes, shows its progress, keeps the
    // panel from input, and stops on Escape or Cancel keeping its trails.
    void cancel_keeps_drawing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel button") << false;
    }
    void cancel_keeps_drawing()
    {
        QFETCH(bool, escape);
        // Far too many steps to end during the test, so only cancelling can end the run. It has to
        // be set before the click, as changes are refused while a run goes on.
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.steps = 1e12; }));
        QTest::mouseClick(vxtest::tool_button("btn_run"), Qt::LeftButton);
        // Checked with no wait: the click returns while the worker is still busy.
        QVERIFY(f_main()->run_in_progress());
        QVERIFY(panel_takes_no_input());
        // The worker has the system meanwhile.
        QVERIFY(!f_main()->change_system([](vx::SystemState& s) { s.steps = 1; }));
        QTRY_VERIFY(vxtest::black_pixels(vxtest::bvl()->picture()) > 0);
        // A second, higher count proves that the picture keeps being updated, not just delivered
        // once.
        const int early = vxtest::black_pixels(vxtest::bvl()->picture());
        QTRY_VERIFY(vxtest::black_pixels(vxtest::bvl()->picture()) > early);
        // The progress may appear some time after the start, so it is polled; the cancel button is
        // then checked at once and has to appear together with it.
        QTRY_VERIFY_WITH_TIMEOUT(component<QProgressBar>(f_main(), "run_progress")->isVisible(),
                                 5000);
        QVERIFY(component<QPushButton>(f_main(), "btn_cancel")->isVisible());
        QVERIFY(component<QPushButton>(f_main(), "btn_cancel")->isEnabled());

        if (escape)
            QTest::keyClick(f_main(), Qt::Key_Escape);
        else
            QTest::mouseClick(component<QPushButton>(f_main(), "btn_cancel"), Qt::LeftButton);
        // Cancelling only asks the worker to stop; the checks below hold once the run has really
        // ended.
        QVERIFY(fx.wait_for_run(5000));
        QVERIFY(fx.errors.isEmpty());
        QVERIFY(panel_takes_input());
        QVERIFY(!component<QProgressBar>(f_main(), "run_progress")->isVisible());
        QVERIFY(!component<QPushButton>(f_main(), "btn_cancel")->isVisible());
        // A picture cleared on cancel would count 0 and fail here.
        QVERIFY(vxtest::black_pixels(vxtest::bvl()->picture()) > early);
        QCOMPARE(
            vxtest::differing_pixels(vxtest::bvl()->grab().toImage(), vxtest::bvl()->picture()), 0);
    }

    // During a long run its progress and the stop button lie inside the
    // window whatever its width: the share done, the steps, the time left.
    void progress_always_seen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("restored size") << QSize(486, 281);
        QTest::newRow("1920 wide") << QSize(1920, 1000);
        QTest::newRow("narrow") << QSize(320, 200);
    }
    void progress_always_seen()
    {
        QFETCH(QSize, size);
        f_main()->resize(size);
        // Asks for the exact size, so a minimum window size above 320 x 200 would fail the narrow
        // row.
        QTRY_COMPARE(f_main()->size(), size);
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.steps = 1e12; }));
        QTest::mouseClick(vxtest::tool_button("btn_run"), Qt::LeftButton);
        auto* progress = component<QProgressBar>(f_main(), "run_progress");
        auto* stop = component<QPushButton>(f_main(), "btn_cancel");
        auto* info = component<QLabel>(f_main(), "run_info");
        // "kroki: " has no "s" but "zostało" has, so this waits until the time left is shown too.
        QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible() && info->text().contains("s"), 5000);
        const QRect window = f_main()->rect();
        for (QWidget* w : std::initializer_list<QWidget*>{progress, stop}) {
            QVERIFY(w->isVisible());
            // Mapped to the window because `geometry()` is relative to the parent, which need not
            // be the window for these two.
            const QRect r(w->mapTo(f_main(), QPoint(0, 0)), w->size());
            QVERIFY2(window.contains(r), qPrintable(w->objectName()));
            // Above the tool panel, over the drawing area.
            QVERIFY(vxtest::bvl()->geometry().contains(r));
        }
        QVERIFY(progress->text().endsWith("%"));
        QVERIFY(info->text().startsWith("kroki: "));
        QVERIFY(info->text().contains("zostało ok. "));
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(fx.wait_for_run(5000));
        QVERIFY(!progress->isVisible());
    }

    // The share done has the decimal separator of the window's language,
    // whatever the system's; the panel keeps its width while its numbers
    // change.
    void progress_in_the_window_language_with_a_steady_width_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("separator");
        QTest::newRow("pl") << false << ",";
        QTest::newRow("en") << true << ".";
    }
    void progress_in_the_window_language_with_a_steady_width()
    {
        QFETCH(bool, english);
        QFETCH(QString, separator);
        // `init()` has already started a window, so it is stopped and started again around the
        // language change.
        fx.stop();
        vx::use_language(english ? vx::Language::english : vx::Language::polish);
        fx.start();
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.steps = 1e12; }));
        QTest::mouseClick(vxtest::tool_button("btn_run"), Qt::LeftButton);
        auto* progress = component<QProgressBar>(f_main(), "run_progress");
        auto* panel = component<QFrame>(f_main(), "run_panel");
        auto* info = component<QLabel>(f_main(), "run_info");
        QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible() && info->text().contains(" s"), 5000);
        QSet<int> widths;
        QSet<QString> texts;
        // Twenty samples over about 800 ms; `qWait()` runs the event loop, without which the
        // numbers would stand still.
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(40);
            widths << panel->width();
            texts << info->text();
            const QString shown = progress->text();
            // The backslash before the separator keeps "." literal; otherwise "0,3%" would pass in
            // the English row.
            QVERIFY2(QRegularExpression("^\\d+\\" + separator + "\\d%$").match(shown).hasMatch(),
                     qPrintable(shown));
        }
        // A steady width proves something only if the text changed meanwhile.
        QVERIFY2(texts.size() > 1, "the numbers did not change");
        QCOMPARE(widths.size(), 1);
        f_main()->cancel_run();
        QVERIFY(fx.wait_for_run(5000));
        // Later tests expect Polish texts, and `cleanup()` expects a started window.
        fx.stop();
        vx::use_language(vx::Language::polish);
        fx.start();
    }

    // Closing the program in the middle of a run stops the run.
    void close_during_run()
    {
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.steps = 1e12; }));
        QTest::mouseClick(vxtest::tool_button("btn_run"), Qt::LeftButton);
        QTRY_VERIFY(vxtest::black_pixels(vxtest::bvl()->picture()) > 0);
        QVERIFY(f_main()->close());
        // No wait here: `close()` may return only after the run has ended, and the window object
        // has to outlive its closing.
        QVERIFY(!f_main()->run_in_progress());
    }

    // What ends a run on the worker reaches the error box on the GUI
    // thread, after the run, with the panel taking input again: a fault as
    // the core words it, a refused run in the window's language.
    void run_faults_data()
    {
        QTest::addColumn<QString>("xs");
        QTest::addColumn<double>("dt");
        QTest::addColumn<QString>("shown");
        // An empty `shown` means the expected text is taken from the exception caught in the test.
        QTest::newRow("xs = 0, a fault") << "0" << 8640.0 << "";
        QTest::newRow("negative dt, a refused run")
            << "4e11" << -1.0
            << "Ruch nie może się skończyć: krok czasowy jest ujemny, a iloczyn kroku i ilości "
               "kroków dodatni.";
    }
    void run_faults()
    {
        QFETCH(QString, xs);
        QFETCH(double, dt);
        QFETCH(QString, shown);
        vxtest::main_edit("ed_xs")->setText(xs);
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.dt = dt; }));
        // The steps take the sign of `dt`, so the product stays positive: -1 * -3640 = 3640, the
        // case the refusal describes.
        QVERIFY(
            f_main()->change_system([&](vx::SystemState& s) { s.steps = dt < 0 ? -3640 : 3640; }));
        QString error;
        try {
            // The same system run directly on this thread has to throw in both rows; its message
            // plus a full stop is the text expected for a fault.
            vxtest::reference_picture(f_main()->system(), 640, 443);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what()) + ".";
        }
        QVERIFY(!error.isEmpty());
        fx.run();
        // Compares the whole list, so a message shown twice fails as well.
        QCOMPARE(fx.errors, QStringList{shown.isEmpty() ? error : shown});
        QVERIFY(panel_takes_input());
        QCOMPARE(vxtest::black_pixels(vxtest::bvl()->picture()), 0);
    }
};

// Provides the QApplication that widgets need; the include after it brings in the moc output for a
// `Q_OBJECT` class defined in a .cpp file.
QTEST_MAIN(RunTest)
#include "test_run.moc"
