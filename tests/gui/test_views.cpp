// SPDX-License-Identifier: MIT
// Turning and zooming the picture with the mouse: the edits change by the
// expected amounts, the picture that follows is the raster of a fresh run
// with the view in the edits (and the run started afterwards draws it
// again), a double click restores the run's view, and the drawing area's
// menu saves the files that a run with that view gives the CLI.
#include <atomic>
#include <memory>
#include <vector>

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#ifdef VEXORBIA_HAVE_CHARTS
#include <QChartView>
#include <QDialog>
#include <QLineSeries>

#include "app/energy_chart.h"
#endif
#include "app/drawing_area.h"
#include "app/f_main.h"
#include "app/redraw_worker.h"
#include "app/view_control.h"
#include "draw/raster.h"
#include "draw/svg_trails.h"
#include "io/picture.h"
#include "sim/fp.h"
#include "sim/path.h"
#include "sim/run.h"
#include "sim/surface_fan_out.h"
#include "window_fixture.h"

using vxtest::bvl;
using vxtest::component;
using vxtest::f_main;
using vxtest::main_edit;

namespace {

vx::ViewControl* view_control() { return component<vx::ViewControl>(f_main(), "view_control"); }

QAction* menu_action(const char* name) { return component<QAction>(bvl(), name); }

void drag(QPoint from, QPoint to)
{
    QTest::mousePress(bvl(), Qt::LeftButton, {}, from);
    QTest::mouseMove(bvl(), (from + to) / 2);
    QTest::mouseMove(bvl(), to);
    QTest::mouseRelease(bvl(), Qt::LeftButton, {}, to);
}

void wheel(int delta)
{
    const QPointF at(320, 220);
    QWheelEvent e(at, bvl()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bvl(), &e);
}

bool redrawn()
{
    return QTest::qWaitFor([] { return !view_control()->redraw_pending(); }, 10000);
}

QStringList edit_texts()
{
    QStringList texts;
    for (const char* name : {"ed_xs", "ed_ys", "ed_ox", "ed_oy", "ed_oz"})
        texts << main_edit(name)->text();
    return texts;
}

// The picture of a fresh run of the window's system with the view in its
// edits, on the drawing area's size.
QImage fresh_picture()
{
    return vxtest::reference_picture(f_main()->system(), bvl()->width(), bvl()->height());
}

QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class ViewsTest : public QObject {
    Q_OBJECT

    vxtest::WindowFixture fx;

private Q_SLOTS:
    void init()
    {
        fx.start();
        fx.run();
    }
    void cleanup() { fx.stop(); }

    // Each gesture after a run of the built-in system: the edits it leaves,
    // and a picture that a fresh run with them draws, as does the run
    // started afterwards.
    void gestures_data()
    {
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QList<int>>("wheel");
        QTest::addColumn<QStringList>("edits");
        const auto angles = [](const char* ox, const char* oy) {
            return QStringList{"4.0e11", "4.0e11", ox, oy, "0"};
        };
        const auto zoomed = [](const char* xs, const char* ox, const char* oy) {
            return QStringList{xs, xs, ox, oy, "0"};
        };
        QTest::newRow("right and up") << QPoint(40, -30) << QList<int>{} << angles("-30", "-25");
        QTest::newRow("left, odd pixels") << QPoint(-7, 0) << QList<int>{} << angles("-45", "-48");
        QTest::newRow("down past -180") << QPoint(0, 300) << QList<int>{} << angles("165", "-45");
        QTest::newRow("right past 180") << QPoint(500, 0) << QList<int>{} << angles("-45", "-155");
        QTest::newRow("wheel away: closer")
            << QPoint() << QList<int>{120} << zoomed("3.200e+11", "-45", "-45");
        QTest::newRow("wheel towards twice")
            << QPoint() << QList<int>{-240} << zoomed("6.250e+11", "-45", "-45");
        QTest::newRow("half notches add up")
            << QPoint() << QList<int>{60, 30, 30} << zoomed("3.200e+11", "-45", "-45");
        QTest::newRow("turned, then zoomed")
            << QPoint(20, 20) << QList<int>{120, 120} << zoomed("2.560e+11", "-55", "-35");
    }
    void gestures()
    {
        QFETCH(QPoint, drag);
        QFETCH(QList<int>, wheel);
        QFETCH(QStringList, edits);
        const QImage before = bvl()->picture();
        if (!drag.isNull())
            ::drag(QPoint(300, 200), QPoint(300, 200) + drag);
        for (int delta : wheel)
            ::wheel(delta);
        QCOMPARE(edit_texts(), edits);
        QVERIFY(redrawn());
        QVERIFY(!f_main()->run_in_progress());
        QVERIFY(fx.errors.isEmpty());
        const QImage expected = fresh_picture();
        QVERIFY(expected != before);
        QCOMPARE(vxtest::differing_pixels(bvl()->picture(), expected), 0);
        QVERIFY(bvl()->picture() == expected);
        fx.run();
        QVERIFY(bvl()->picture() == expected);
    }

    // The picture follows while the button is still down.
    void picture_follows_the_drag()
    {
        QTest::mousePress(bvl(), Qt::LeftButton, {}, QPoint(100, 100));
        for (int x = 110; x <= 200; x += 10) {
            QTest::mouseMove(bvl(), QPoint(x, 100));
            QVERIFY(redrawn());
            QCOMPARE(main_edit("ed_oy")->text(), QString::number(-45 + (x - 100) / 2));
            QVERIFY(bvl()->picture() == fresh_picture());
        }
        QTest::mouseRelease(bvl(), Qt::LeftButton, {}, QPoint(200, 100));
        QVERIFY(!f_main()->run_in_progress());
    }

    // A double click, or the menu, restores the view of the run and its
    // picture, xs and ys to their exact values.
    void restore_view_data()
    {
        QTest::addColumn<bool>("double_click");
        QTest::newRow("double click") << true;
        QTest::newRow("menu") << false;
    }
    void restore_view()
    {
        QFETCH(bool, double_click);
        main_edit("ed_xs")->setText(QStringLiteral("4.4444e11"));
        fx.run();
        const QImage run_picture = bvl()->picture();
        drag(QPoint(300, 200), QPoint(350, 180));
        wheel(-120);
        QVERIFY(redrawn());
        QVERIFY(bvl()->picture() != run_picture);
        if (double_click)
            QTest::mouseDClick(bvl(), Qt::LeftButton, {}, QPoint(200, 200));
        else
            menu_action("act_restore_view")->trigger();
        QVERIFY(redrawn());
        QCOMPARE(edit_texts(), (QStringList{"4.444e+11", "4.000e+11", "-45", "-45", "0"}));
        VX_COMPARE_EXACT(f_main()->system().xs, 4.4444e11);
        VX_COMPARE_EXACT(f_main()->system().ys, 4e11);
        QVERIFY(bvl()->picture() == run_picture);
        QVERIFY(!f_main()->run_in_progress());
    }

    // Once the system is not the one the run started from, the gesture
    // ends in a real run of the system as it stands.
    void other_system_runs_afresh()
    {
        const QImage run_picture = bvl()->picture();
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.bodies[1].vel0.y = 25000; }));
        drag(QPoint(300, 200), QPoint(320, 200));
        QCOMPARE(main_edit("ed_oy")->text(), QStringLiteral("-35"));
        QVERIFY(fx.wait_for_run());
        QVERIFY(bvl()->picture() != run_picture);
        QVERIFY(bvl()->picture() == fresh_picture());
    }

    // Past the path's memory the menu says why it offers no colours and no
    // SVG; within it, it says nothing of the kind.
    void menu_says_why_colours_and_svg_are_off()
    {
        fx.run();
        QVERIFY(!menu_action("act_too_long")->isVisible());
        f_main()->set_path_budget(0);
        menu_action("act_colours")->setChecked(true);
        fx.run();
        QVERIFY(menu_action("act_colours")->isChecked());
        QVERIFY(!menu_action("act_colours")->isEnabled());
        QVERIFY(!menu_action("act_save_svg")->isEnabled());
        QVERIFY(menu_action("act_too_long")->isVisible());
        QVERIFY(!menu_action("act_too_long")->isEnabled());
        QVERIFY(menu_action("act_too_long")->text().contains("SVG"));
        menu_action("act_colours")->setChecked(false);
    }

    // Beyond its budget the run keeps no path: a gesture ends in a real
    // run, the wheel's at once; the run's own picture comes back with its
    // view; the SVG and the colours, which need the path, are not offered.
    void over_budget_runs_afresh()
    {
        f_main()->set_path_budget(0);
        menu_action("act_colours")->setChecked(true);
        fx.run();
        const QImage run_picture = bvl()->picture();
        QVERIFY(!menu_action("act_save_svg")->isEnabled());
        QVERIFY(!menu_action("act_colours")->isEnabled());
        QVERIFY(menu_action("act_save_png")->isEnabled());
        // With no path to colour it the picture is black, and so is its PNG.
        QTemporaryDir dir;
        vx::SystemState s = vx::copy_state(f_main()->system());
        vx::Raster raster(bvl()->width(), bvl()->height());
        vx::run_simulation(s, raster);
        vx::write_picture(raster, dir.filePath("expected.png").toStdString(), vx::view_of(s),
                          false);
        fx.in_file_dialog = [&](QFileDialog&) { return dir.filePath("saved.png"); };
        menu_action("act_save_png")->trigger();
        QVERIFY(fx.errors.isEmpty());
        QVERIFY(file_bytes(dir.filePath("saved.png")) == file_bytes(dir.filePath("expected.png")));
        menu_action("act_colours")->setChecked(false);

        QTest::mousePress(bvl(), Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mouseMove(bvl(), QPoint(340, 200));
        QCOMPARE(main_edit("ed_oy")->text(), QStringLiteral("-25"));
        QVERIFY(!view_control()->redraw_pending());
        QVERIFY(bvl()->picture() == run_picture);
        QTest::mouseRelease(bvl(), Qt::LeftButton, {}, QPoint(340, 200));
        QVERIFY(fx.wait_for_run());
        QVERIFY(bvl()->picture() == fresh_picture());

        wheel(120);
        QCOMPARE(main_edit("ed_xs")->text(), QStringLiteral("3.200e+11"));
        QVERIFY(fx.wait_for_run());
        QVERIFY(bvl()->picture() == fresh_picture());
        const QImage last_run = bvl()->picture();

        QTest::mouseDClick(bvl(), Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(main_edit("ed_xs")->text(), QStringLiteral("3.200e+11"));
        QCOMPARE(main_edit("ed_oy")->text(), QStringLiteral("-25"));
        QVERIFY(bvl()->picture() == last_run);
        QVERIFY(!f_main()->run_in_progress());
    }

    // A run the user stopped turns as far as it went: the gesture redraws
    // its path and starts no run, which would begin again what was stopped.
    void stopped_run_turns_as_far_as_it_went()
    {
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.steps = 1e12; }));
        QTest::mouseClick(vxtest::tool_button("btn_run"), Qt::LeftButton);
        QTRY_VERIFY(vxtest::black_pixels(bvl()->picture()) > 0);
        f_main()->cancel_run();
        QVERIFY(fx.wait_for_run());
        const QImage stopped = bvl()->picture();
        drag(QPoint(300, 200), QPoint(320, 200));
        QVERIFY(redrawn());
        QCOMPARE(main_edit("ed_oy")->text(), QStringLiteral("-35"));
        QTest::qWait(100);
        QVERIFY(!f_main()->run_in_progress());
        QVERIFY(vxtest::black_pixels(bvl()->picture()) > 0);
        QVERIFY(bvl()->picture() != stopped);
        QVERIFY(fx.errors.isEmpty());
    }

    // A view under which the run would fault: the redraw stops at the same
    // step with the same picture, and the fault reaches the error box once
    // the drag is over, as it would from the run.
    void fault_of_the_new_view()
    {
        // Alone and unpulled, it reaches the eye's depth (z = -ys) in step
        // 5, which divides by zero under the unturned view.
        QVERIFY(f_main()->change_system([](vx::SystemState& s) {
            s.body_count = 1;
            s.bodies = vx::alloc_bodies(1);
            s.bodies[0].mass = 1;
            s.bodies[0].active = true;
            s.bodies[0].pos0 = {1e9, 5e8, -3.5e11};
            s.bodies[0].vel0 = {0, 0, -1e8};
            s.dt = 100;
            s.steps = 20;
        }));
        main_edit("ed_ox")->setText(QStringLiteral("10"));
        main_edit("ed_oy")->setText(QStringLiteral("0"));
        fx.run();
        QVERIFY(fx.errors.isEmpty());

        QTest::mousePress(bvl(), Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mouseMove(bvl(), QPoint(300, 220));
        QVERIFY(redrawn());
        QCOMPARE(main_edit("ed_ox")->text(), QStringLiteral("0"));
        QVERIFY(fx.errors.isEmpty());
        QTest::mouseRelease(bvl(), Qt::LeftButton, {}, QPoint(300, 220));
        QCOMPARE(fx.errors, QStringList{"Floating point division by zero."});
        QVERIFY(!f_main()->run_in_progress());

        vx::SystemState c = vx::copy_state(f_main()->system());
        vx::Raster raster(bvl()->width(), bvl()->height());
        QVERIFY_THROWS_EXCEPTION(vx::FloatingPointError, vx::run_simulation(c, raster));
        QVERIFY(vxtest::black_pixels(bvl()->picture()) > 0);
        QVERIFY(bvl()->picture() == QImage(raster.pixels(), raster.width(), raster.height(),
                                           raster.width(), QImage::Format_Grayscale8));
    }

    // Of several redraws asked for in a row, the one under way is finished
    // and of those queued meanwhile only the latest is drawn: the pictures
    // come newest last, and the last is the picture of a fresh run with its
    // view.
    void queued_redraws_end_with_the_latest()
    {
        vx::SystemState s = vx::copy_state(f_main()->system());
        vx::Raster kept_raster(640, 443);
        auto path = std::make_shared<vx::KeptPath>();
        vx::run_keeping_path(s, kept_raster, *path);
        std::atomic<int> ready{0};
        vx::RedrawWorker worker([&] { ++ready; });
        std::uint64_t last = 0;
        for (std::int32_t oy = 0; oy < 50; oy += 10)
            last = worker.request({path, {4e11, 4e11, -45, oy, 0}, 640, 443, false});
        std::vector<std::shared_ptr<vx::RedrawWorker::Picture>> got;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (auto taken = worker.take())
                    got.push_back(taken);
                return !got.empty() && got.back()->id == last;
            },
            10000));
        for (std::size_t i = 1; i < got.size(); ++i)
            QVERIFY(got[i - 1]->id < got[i]->id);
        QVERIFY(!worker.take());
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.oy = 40; }));
        QVERIFY(QImage(got.back()->raster.pixels(), 640, 443, 640, QImage::Format_Grayscale8) ==
                vxtest::reference_picture(f_main()->system(), 640, 443));
    }

    // Requests that come faster than a redraw takes, as a drag makes them,
    // still give pictures while they come; a cancel drops what is under way.
    void a_stream_of_requests_shows_pictures()
    {
        QVERIFY(f_main()->change_system(
            [&](vx::SystemState& s) { s.steps = 600000; })); // a redraw of some 30 ms
        vx::SystemState s = vx::copy_state(f_main()->system());
        vx::Raster kept_raster(640, 443);
        auto path = std::make_shared<vx::KeptPath>();
        vx::run_keeping_path(s, kept_raster, *path);
        vx::RedrawWorker worker([] {});
        std::shared_ptr<vx::RedrawWorker::Picture> p;
        QElapsedTimer clock;
        clock.start();
        for (std::int32_t oy = 0; !p && clock.elapsed() < 10000; oy = (oy + 1) % 360) {
            worker.request({path, {4e11, 4e11, -45, oy, 0}, 640, 443, false});
            QTest::qWait(1);
            p = worker.take();
        }
        QVERIFY(p);
        worker.cancel();
        QTest::qWait(50);
        QVERIFY(!worker.take());
    }

    // No gesture and no menu command while a run goes on.
    void no_gesture_during_a_run()
    {
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.steps = 1e12; }));
        QTest::mouseClick(vxtest::tool_button("btn_run"), Qt::LeftButton);
        QVERIFY(f_main()->run_in_progress());
        drag(QPoint(300, 200), QPoint(400, 300));
        wheel(120);
        QCOMPARE(edit_texts(), (QStringList{"4.0e11", "4.0e11", "-45", "-45", "0"}));
        for (const char* name : {"act_save_png", "act_save_svg", "act_copy", "act_restore_view"})
            QVERIFY2(!menu_action(name)->isEnabled(), name);
        f_main()->cancel_run();
        QVERIFY(fx.wait_for_run());
    }

#ifdef VEXORBIA_HAVE_CHARTS
    // "Energy over time…" charts the last run's drift, sample for sample
    // (the built-in orbit gains 1.01 % of its energy in its year, as the
    // CLI's --energy-trace says).
    void energy_over_time()
    {
        fx.run();
        QVERIFY(menu_action("act_energy")->isEnabled());
        menu_action("act_energy")->trigger();
        auto* dialog = component<QDialog>(f_main(), "dlg_energy");
        auto* view = component<QChartView>(dialog, "chart_energy");
        auto* series = qobject_cast<QLineSeries*>(view->chart()->series().front());
        QVERIFY(series);
        const std::vector<vx::EnergySample> samples =
            vx::energy_samples_of(*view_control()->last_run_start());
        QCOMPARE(series->count(), static_cast<int>(samples.size()));
        VX_COMPARE_EXACT(series->at(series->count() - 1).y(), samples.back().drift);
        VX_COMPARE_EXACT(samples.back().drift, 0.010146701962826583);
        dialog->close();
    }
#else
    void energy_over_time()
    {
        QSKIP(
            "built without Qt Charts (Debian's qt6-charts-dev): the menu has no "
            "\"Energy over time…\"");
    }
#endif

    // The menu's files are those of the CLI for the same system and view:
    // the PNG of the raster and the SVG of the trails of a fresh run.
    void saved_files()
    {
        drag(QPoint(300, 200), QPoint(330, 170));
        QVERIFY(redrawn());
        QTemporaryDir dir;
        vx::SystemState s = vx::copy_state(f_main()->system());
        vx::Raster raster(bvl()->width(), bvl()->height());
        vx::SvgTrails svg(bvl()->width(), bvl()->height());
        vx::SurfaceFanOut both({&raster, &svg});
        vx::run_simulation(s, both);
        vx::write_picture(raster, dir.filePath("expected.png").toStdString(), vx::view_of(s),
                          false);

        fx.in_file_dialog = [&](QFileDialog& d) {
            return dir.filePath(d.objectName() == "svd_png" ? "saved.png" : "saved.svg");
        };
        menu_action("act_save_png")->trigger();
        menu_action("act_save_svg")->trigger();
        QCOMPARE(fx.dialogs_shown, (QStringList{"svd_png", "svd_svg"}));
        QVERIFY(fx.errors.isEmpty());
        QVERIFY(file_bytes(dir.filePath("saved.png")) == file_bytes(dir.filePath("expected.png")));
        QVERIFY(file_bytes(dir.filePath("saved.svg")) == QByteArray::fromStdString(svg.svg()));

        fx.in_file_dialog = [&](QFileDialog&) { return dir.filePath("no/such/dir/x.png"); };
        menu_action("act_save_png")->trigger();
        QCOMPARE(fx.errors.size(), 1);
        QVERIFY(fx.errors.first().contains("no/such/dir/x.png"));
    }

    void copy_to_clipboard()
    {
        menu_action("act_copy")->trigger();
        const QImage copied = QGuiApplication::clipboard()->image();
        if (copied.isNull())
            QSKIP("no clipboard on this platform");
        QCOMPARE(vxtest::differing_pixels(copied, bvl()->picture()), 0);
    }

    // Colours: the same pixels carry a trail as in the black picture, each
    // body's in its own colour; off again, the black picture is back; a
    // drag keeps the colours.
    void colours()
    {
        QVERIFY(!menu_action("act_colours")->isChecked());
        const QImage black = bvl()->picture();
        menu_action("act_colours")->setChecked(true);
        QVERIFY(redrawn());
        const QImage coloured = bvl()->picture();
        QSet<QRgb> inks;
        for (int y = 0; y < coloured.height(); ++y)
            for (int x = 0; x < coloured.width(); ++x) {
                const QRgb c = coloured.pixel(x, y);
                QCOMPARE(c != qRgb(255, 255, 255), qGray(black.pixel(x, y)) == 0);
                if (c != qRgb(255, 255, 255))
                    inks << c;
            }
        QCOMPARE(inks.size(), 2);
        drag(QPoint(300, 200), QPoint(340, 200));
        QVERIFY(redrawn());
        QVERIFY(bvl()->picture().format() == QImage::Format_RGB32);
        menu_action("act_colours")->setChecked(false);
        QVERIFY(redrawn());
        QVERIFY(bvl()->picture() == fresh_picture());
    }
};

QTEST_MAIN(ViewsTest)
#include "test_views.moc"
