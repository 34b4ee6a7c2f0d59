// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "sim/fp.h"
#include "sim/run.h"
#include "draw/raster.h"
#include "sim/surface_fan_out.h"
#include "tests/support/recording_surface.h"
#include "tests/support/scenarios.h"

namespace vx {
namespace {

// A single body drifting at 1 m/s with no one to pull it.
SystemState drifter(double dt, double steps)
{
    SystemState s;
    set_defaults(s);
    s.body_count = 1;
    s.bodies[0].mass = 1;
    s.bodies[0].vel0 = {1, 0, 0};
    s.dt = dt;
    s.steps = steps;
    return s;
}

TEST(Run, DefaultSystemOn800x600)
{
    SystemState s;
    set_defaults(s);
    Recorder r(800, 600);
    const RunResult result = run_simulation(s, r);
    EXPECT_EQ(result.steps, 3640u);
    EXPECT_FALSE(result.cancelled);
    ASSERT_GE(r.ops.size(), 5u);
    EXPECT_EQ(r.ops[0], (Recorder::Op{'c', 800, 600}));
    // Star first from its first pixel, then the planet's first line.
    EXPECT_EQ(r.ops[1], (Recorder::Op{'m', 400, 300}));
    EXPECT_EQ(r.ops[3], (Recorder::Op{'m', 661, 300}));
    EXPECT_EQ(r.ops[4], (Recorder::Op{'l', 660, 299}));
    EXPECT_EQ(r.count('l'), 7280u);
    EXPECT_EQ(r.count('m'), 7280u);
    // The input is untouched; the state is the last step's.
    EXPECT_EQ(s.bodies[1].pos0, (Vec3{1.5e11, 0, 0}));
    EXPECT_NE(s.bodies[1].pos, s.bodies[1].pos0);
}

TEST(Run, StepCounts)
{
    struct Case {
        double dt, steps;
        std::uint64_t expected;
    } cases[] = {
        {8640, 3640, 3640},
        {1.5, 10, 15},
        {2.5, 4, 5},
        {10, 2.5, 3},
        {0, 1e9, 0},
        {5, -3, 0},
        {-5, 3, 0},
        {-2, -0.0, 0},
        {1e-200, 1e-200, 0}, // the total underflows to 0
        // The whole-second counter cannot move: ceil(steps) steps instead.
        {0.5, 7, 7},
        {0.25, 2.5, 3},
        // Beyond 2^31 s the counter counts on in 64 bits.
        {1e9, 3, 3},
        {3e9, 2, 2},
    };
    for (const Case& c : cases) {
        SystemState s = drifter(c.dt, c.steps);
        Recorder r(800, 600);
        EXPECT_EQ(run_simulation(s, r).steps, c.expected) << "dt " << c.dt << " steps " << c.steps;
    }
}

// The counter leaves the 64-bit range at 2^63 s: an invalid operation at
// the end of that step, whether dt is whole or not.
TEST(Run, CounterFaultsAt2To63Seconds)
{
    struct Case {
        double dt;
        std::uint64_t whole_steps; // before the step whose count faults
    } cases[] = {{0x1p52, 2047}, {0x1p62, 1}, {1e15 + 0.5, 9223}};
    for (const Case& c : cases) {
        SystemState s = drifter(c.dt, 1e6);
        NullSurface none;
        struct Count : RunObserver {
            std::uint64_t steps = 0;
            bool keep_going(const RunProgress& p) override
            {
                steps = p.steps_done;
                return true;
            }
        } count;
        try {
            run_simulation(s, none, &count);
            ADD_FAILURE() << "dt " << c.dt << ": no fault";
        } catch (const FloatingPointError& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation") << "dt " << c.dt;
        }
        EXPECT_EQ(count.steps, c.whole_steps) << "dt " << c.dt;
    }
}

TEST(Run, RunsThatCouldNeverEndAreRefusedUntouched)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double dt, steps;
    } cases[] = {{-1, -5}, {-0.5, -1e6}, {100, inf}, {0.5, inf}, {0.5, 1e300}};
    for (const Case& c : cases) {
        SystemState s = drifter(c.dt, c.steps);
        s.bodies[0].pos = {9, 9, 9};
        Recorder r(800, 600);
        EXPECT_THROW(run_simulation(s, r), RunRefused) << c.dt << ' ' << c.steps;
        EXPECT_TRUE(r.ops.empty());
        EXPECT_EQ(s.bodies[0].pos, (Vec3{9, 9, 9}));
    }
}

TEST(Run, NoBodiesOnlyClears)
{
    for (std::int32_t n : {0, -3}) {
        SystemState s;
        set_defaults(s);
        s.body_count = n;
        Recorder r(800, 600);
        EXPECT_EQ(run_simulation(s, r).steps, 3640u);
        ASSERT_EQ(r.ops.size(), 1u);
        EXPECT_EQ(r.ops[0].kind, 'c');
    }
}

TEST(Run, TrailsStopAtTheEdgeStrictly)
{
    // A body moving right along the middle row, one column a step; the
    // area is 10 wide, so column 9 is inside and 10 is not.
    SystemState s = drifter(1, 20);
    s.xs = s.ys = 10;
    s.ox = s.oy = 0;
    s.bodies[0].pos0 = {-5, 0, 0}; // column 0: outside, no line from there
    Recorder r(10, 10);
    run_simulation(s, r);
    std::vector<Recorder::Op> lines;
    for (const auto& o : r.ops)
        if (o.kind == 'l')
            lines.push_back(o);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(r.ops[1], (Recorder::Op{'m', 1, 5}));
    EXPECT_EQ(lines.front(), (Recorder::Op{'l', 2, 5}));
    EXPECT_EQ(lines.back(), (Recorder::Op{'l', 9, 5}));
    EXPECT_EQ(lines.size(), 8u);
}

TEST(Run, LightSpeedCutOffLastsIntoTheNextRun)
{
    SystemState s;
    set_defaults(s);
    s.dt = 1;
    s.steps = 10;
    s.bodies[1].vel0 = {0, 3.1e8, 0};
    Recorder first(800, 600);
    run_simulation(s, first);
    EXPECT_FALSE(s.bodies[1].active);
    // Drawn in the step that cut it off, never after.
    EXPECT_EQ(first.count('l'), 10u + 1u);

    s.bodies[1].vel0 = {0, 30000, 0};
    Recorder second(800, 600);
    run_simulation(s, second);
    EXPECT_FALSE(s.bodies[1].active);
    EXPECT_EQ(s.bodies[1].pos, s.bodies[1].pos0); // reset, then never moved
    EXPECT_EQ(second.count('l'), 10u);
}

TEST(Run, FaultsEndTheRunWithWhatWasReached)
{
    struct Case {
        const char* name;
        void (*setup)(SystemState&);
        const char* message;
        std::size_t ops; // surface operations before the fault
        bool bodies_reset;
    } cases[] = {
        {"xs zero", [](SystemState& s) { s.xs = 0; }, "Floating point division by zero", 1, false},
        {"total overflows",
         [](SystemState& s) {
             s.dt = 1e300;
             s.steps = 1e300;
         },
         "Floating point overflow", 1, true},
        {"total overflows with a negative dt",
         [](SystemState& s) {
             s.dt = -1e300;
             s.steps = -1e300;
         },
         "Floating point overflow", 1, true},
        {"nan time step", [](SystemState& s) { s.dt = std::nan(""); },
         "Invalid floating point operation", 1, true},
        {"eye inside the star",
         [](SystemState& s) {
             s.ox = s.oy = 0;
             s.bodies[0].pos0 = {1e11, 0, -4e11};
         },
         "Floating point division by zero", 1, false},
    };
    for (const Case& c : cases) {
        SystemState s;
        set_defaults(s);
        s.bodies[1].pos = {1, 2, 3};
        c.setup(s);
        Recorder r(800, 600);
        try {
            run_simulation(s, r);
            ADD_FAILURE() << c.name << ": no fault";
        } catch (const FloatingPointError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_EQ(r.ops.size(), c.ops) << c.name;
        EXPECT_EQ(s.bodies[1].pos == s.bodies[1].pos0, c.bodies_reset) << c.name;
    }
}

TEST(Run, FaultMidRunKeepsTheLinesDrawn)
{
    // A body flying straight into the eye: at depth -ys its projection
    // divides by zero, after its trail has been drawn.
    SystemState s = drifter(1, 5000);
    s.ox = s.oy = 0;
    s.bodies[0].pos0 = {1e10, 0, 0};
    s.bodies[0].vel0 = {0, 0, -1e8};
    Recorder r(800, 600);
    try {
        run_simulation(s, r);
        ADD_FAILURE() << "no fault";
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
    EXPECT_GT(r.count('l'), 100u);
    EXPECT_EQ(s.bodies[0].pos, (Vec3{1e10, 0, -4e11})); // moved, then faulted
}

struct StopAfter : RunObserver {
    std::uint64_t limit;
    std::vector<double> fractions;
    explicit StopAfter(std::uint64_t n) : limit(n) {}
    bool keep_going(const RunProgress& p) override
    {
        fractions.push_back(p.fraction());
        return p.steps_done < limit;
    }
};

TEST(Run, ObserverSeesProgressAndCanStop)
{
    SystemState s;
    set_defaults(s);
    Recorder r(800, 600);
    StopAfter stop(100);
    const RunResult result = run_simulation(s, r, &stop);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.steps, 100u);
    EXPECT_EQ(r.count('l'), 200u);
    EXPECT_DOUBLE_EQ(stop.fractions.front(), 1.0 / 3640);
    EXPECT_DOUBLE_EQ(stop.fractions.back(), 100.0 / 3640);

    // The state is that of a run of 100 steps.
    SystemState t;
    set_defaults(t);
    t.steps = 100;
    Recorder r2(800, 600);
    run_simulation(t, r2);
    EXPECT_EQ(s.bodies[1].pos, t.bodies[1].pos);
    EXPECT_EQ(s.bodies[1].vel, t.bodies[1].vel);
}

// A stop flag raised while step 3 draws body 1: the run ends before body 2
// moves, so bodies 0 and 1 are where three steps put them and the others
// where two steps left them. (Twelve bodies: small systems draw a step's
// lines after its last body.)
struct StopFlag : RunObserver {
    std::atomic<bool> flag{false};
    bool keep_going(const RunProgress&) override { return true; }
    const std::atomic<bool>* stop_flag() const override { return &flag; }
};

struct StopAtLine : Recorder {
    std::atomic<bool>& flag;
    std::size_t at;
    StopAtLine(std::atomic<bool>& f, std::size_t line) : Recorder(800, 600), flag(f), at(line) {}
    void line_to(std::int32_t x, std::int32_t y) override
    {
        Recorder::line_to(x, y);
        if (count('l') == at)
            flag = true;
    }
};

TEST(Run, StopInsideAStepKeepsTheBodiesAlreadyMoved)
{
    const auto after = [](double steps) {
        SystemState s = ring_system(12);
        s.steps = steps;
        NullSurface none;
        run_simulation(s, none);
        return s;
    };
    const SystemState two = after(2), three = after(3);

    SystemState s = ring_system(12);
    s.steps = 10;
    StopFlag observer;
    StopAtLine surface(observer.flag, 2 * 12 + 2);
    const RunResult result = run_simulation(s, surface, &observer, {1, StepKernel::pipelined});
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.stopped_inside_step);
    EXPECT_EQ(result.steps, 2u);
    for (std::int32_t i = 0; i < 12; ++i) {
        const TBody& expected = (i < 2 ? three : two).bodies[i];
        EXPECT_EQ(s.bodies[i].pos, expected.pos) << i;
        EXPECT_EQ(s.bodies[i].vel, expected.vel) << i;
    }
}

TEST(Run, StopBeforeTheFirstBodyMovesNothingOnAnyThreadCount)
{
    for (std::int32_t threads : {1, 3}) {
        for (std::int32_t n : {3, 40}) {
            SystemState s = ring_system(n);
            StopFlag observer;
            observer.flag = true;
            NullSurface surface;
            const RunResult result =
                run_simulation(s, surface, &observer, {threads, StepKernel::pipelined});
            EXPECT_TRUE(result.cancelled) << threads << ' ' << n;
            EXPECT_FALSE(result.stopped_inside_step) << threads << ' ' << n;
            EXPECT_EQ(result.steps, 0u) << threads << ' ' << n;
            EXPECT_EQ(s.bodies[n - 1].pos, s.bodies[n - 1].pos0) << threads << ' ' << n;
        }
    }
}

// With the default thread count a large system steps on the threads and
// on one core by turns, as timing decides: the bits are one core's.
TEST(Run, DefaultThreadsGiveOneCoresBits)
{
    SystemState a = ring_system(800), b = ring_system(800);
    a.steps = b.steps = 4;
    Recorder ra(800, 600), rb(800, 600);
    run_simulation(a, ra, nullptr, {0, StepKernel::pipelined});
    run_simulation(b, rb, nullptr, {1, StepKernel::pipelined});
    EXPECT_TRUE(same_state(a, b));
    EXPECT_TRUE(ra.ops == rb.ops);
}

// Most trail lines go to a neighbouring pixel; the raster draws them by a
// short way that must cover what a line covers: its start pixel alone, and
// nothing when that lies off the image.
TEST(Run, OnePixelLinesCoverTheirStartOnlyEvenAtTheEdges)
{
    const std::int32_t w = 5, h = 4;
    for (std::int32_t x0 : {-1, 0, 2, w - 1, w})
        for (std::int32_t y0 : {-1, 0, 1, h - 1, h})
            for (std::int32_t dx = -1; dx <= 1; ++dx)
                for (std::int32_t dy = -1; dy <= 1; ++dy) {
                    Raster r(w, h);
                    r.move_to(x0, y0);
                    r.line_to(x0 + dx, y0 + dy);
                    const bool drawn =
                        (dx != 0 || dy != 0) && x0 >= 0 && x0 < w && y0 >= 0 && y0 < h;
                    for (std::int32_t x = 0; x < w; ++x)
                        for (std::int32_t y = 0; y < h; ++y)
                            EXPECT_EQ(r.pixel(x, y),
                                      drawn && x == x0 && y == y0 ? Raster::black : Raster::white)
                                << x0 << ',' << y0 << " by " << dx << ',' << dy << " at " << x
                                << ',' << y;
                }
}

TEST(Run, RasterShowsTheSameLinesOnAnyDrawing)
{
    SystemState s;
    set_defaults(s);
    Raster a(800, 600);
    run_simulation(s, a);
    Raster b(800, 600);
    b.move_to(3, 3);
    b.line_to(700, 500); // cleared by the run
    run_simulation(s, b);
    EXPECT_EQ(0, std::memcmp(a.pixels(), b.pixels(), 800 * 600));
    EXPECT_EQ(a.pixel(400, 300), Raster::black);
    EXPECT_EQ(a.pixel(661, 300), Raster::black);
    EXPECT_EQ(a.pixel(0, 0), Raster::white);
}

// The raster lets the run leave out the lines that stay on their pixel
// (most of a long run's); through a surface that wants every line, which
// then hands them all to a raster, the pixels are the same, body inks on,
// for the two-body step and the small systems' step.
TEST(Run, RasterLeavesOutOnlyLinesThatDrawNothing)
{
    // The built-in system over 10000 steps of 864 s, with a moon for n = 3.
    const auto system = [](std::int32_t n) {
        SystemState s;
        set_defaults(s);
        s.dt = 864;
        s.steps = 10000;
        if (n == 3) {
            BodyArray bodies = alloc_bodies(3);
            bodies[0] = s.bodies[0];
            bodies[1] = s.bodies[1];
            bodies[2] = s.bodies[1];
            bodies[2].mass = 7e22;
            bodies[2].pos0.x += 3.84e8;
            bodies[2].vel0.y += 1022;
            s.bodies = std::move(bodies);
            s.body_count = 3;
        }
        return s;
    };
    for (std::int32_t n : {2, 3}) {
        SystemState direct = system(n), through = system(n);
        Raster a(800, 600), b(800, 600);
        a.set_body_inks(true);
        b.set_body_inks(true);
        // A fan-out of rasters alone leaves those lines out too; one with a
        // recorder hands them to its raster as well.
        ASSERT_FALSE(SurfaceFanOut({&a}).wants_still_lines());
        Recorder r(800, 600);
        SurfaceFanOut every_line({&b, &r});
        ASSERT_TRUE(every_line.wants_still_lines());
        run_simulation(direct, a);
        run_simulation(through, every_line);
        EXPECT_EQ(0, std::memcmp(a.pixels(), b.pixels(), 800 * 600)) << n << " bodies";
        EXPECT_TRUE(same_state(direct, through)) << n << " bodies";
        std::size_t still = 0;
        for (std::size_t i = 1; i < r.ops.size(); ++i)
            still += r.ops[i].kind == 'l' && r.ops[i - 1].kind == 'm' &&
                     r.ops[i].x == r.ops[i - 1].x && r.ops[i].y == r.ops[i - 1].y;
        EXPECT_GT(still, r.count('l') / 2) << n << " bodies";
    }
}

// Each move is preceded by the index of the body whose trail it starts,
// bodies in index order within a step, switched-off bodies left out.
TEST(Run, EachMoveNamesItsBodyFirst)
{
    struct TrailRecorder : Recorder {
        using Recorder::Recorder;
        std::vector<std::int32_t> trail_of_move;
        std::int32_t selected = -1;
        void select_trail(std::int32_t body) override { selected = body; }
        void move_to(std::int32_t x, std::int32_t y) override
        {
            trail_of_move.push_back(selected);
            selected = -1;
            Recorder::move_to(x, y);
        }
    };
    SystemState s;
    set_defaults(s);
    s.body_count = 3;
    s.bodies = alloc_bodies(3);
    s.bodies[0].mass = 2e30;
    s.bodies[0].active = true;
    s.bodies[1].mass = 0; // never active: no trail
    s.bodies[2].mass = 6e24;
    s.bodies[2].pos0 = {1.5e11, 0, 0};
    s.bodies[2].vel0 = {0, 30000, 0};
    s.bodies[2].active = true;
    s.steps = 10;
    TrailRecorder r(800, 600);
    run_simulation(s, r);
    ASSERT_EQ(r.trail_of_move.size(), 20u);
    for (std::size_t i = 0; i < r.trail_of_move.size(); ++i)
        EXPECT_EQ(r.trail_of_move[i], i % 2 == 0 ? 0 : 2) << "move " << i;
}

} // namespace
} // namespace vx
