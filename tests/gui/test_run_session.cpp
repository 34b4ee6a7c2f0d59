// SPDX-License-Identifier: MIT
// The run session on its own, without a window: its worker draws while
// this thread takes pictures, cancels and waits, as the window does. Built
// under ThreadSanitizer in CI, where any race between the two fails.
#include <QTest>

#include <atomic>
#include <cstring>
#include <thread>

#include "app/run_session.h"
#include "draw/raster.h"
#include "sim/fp.h"
#include "sim/run.h"

namespace {

// The built-in system, run for longer, so that the window's side has time
// to meet the worker.
vx::SystemState long_system()
{
    vx::SystemState s;
    vx::set_defaults(s);
    s.dt = 864;
    s.steps = 36400;
    return s;
}

bool same_pixels(const QImage& picture, const vx::Raster& raster)
{
    if (picture.width() != raster.width() || picture.height() != raster.height())
        return false;
    for (int y = 0; y < raster.height(); ++y)
        if (std::memcmp(picture.constScanLine(y), raster.pixels() + y * raster.width(),
                        static_cast<std::size_t>(raster.width())) != 0)
            return false;
    return true;
}

} // namespace

class RunSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pictures taken while the worker draws; at the end the session's
    // picture is the plain run's, and `ended` came once.
    void pictures_while_running()
    {
        vx::SystemState plain = long_system();
        vx::Raster expected(320, 200);
        const vx::RunResult plain_result = vx::run_simulation(plain, expected);

        vx::SystemState s = long_system();
        std::atomic<int> ended{0};
        vx::RunSession session(s, 320, 200, [&] { ++ended; });
        int pictures = 0;
        while (!session.finished()) {
            if (session.take_changed_picture())
                ++pictures;
            (void)session.fraction();
            std::this_thread::yield();
        }
        const vx::RunResult result = session.finish();
        QCOMPARE(result.steps, plain_result.steps);
        QVERIFY(!result.cancelled);
        QVERIFY(same_pixels(session.picture(), expected));
        QVERIFY(pictures > 0);
        QCOMPARE(ended.load(), 1);
    }

    // Cancelling from this thread stops the worker after a step; leaving a
    // session that still runs stops and waits for it.
    void cancel_and_leave()
    {
        vx::SystemState s = long_system();
        {
            vx::RunSession session(s, 100, 100, {});
            while (session.fraction() == 0 && !session.finished())
                std::this_thread::yield();
            session.cancel();
            const vx::RunResult r = session.finish();
            QVERIFY(r.cancelled || r.steps == 36400);
        }
        vx::SystemState t = long_system();
        vx::RunSession left(t, 100, 100, {});
        (void)left.take_changed_picture();
    }

    // A fault on the worker comes back from finish() on this thread.
    void fault_comes_back()
    {
        vx::SystemState s = long_system();
        s.xs = 0; // the screen map divides by the observation area
        vx::RunSession session(s, 100, 100, {});
        QString what;
        try {
            session.finish();
        } catch (const vx::FloatingPointError& e) {
            what = e.what();
        }
        QCOMPARE(what, QString("Floating point division by zero"));
    }
};

QTEST_GUILESS_MAIN(RunSessionTest)
#include "test_run_session.moc"
