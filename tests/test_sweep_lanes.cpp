// SPDX-License-Identifier: MIT
// The sweep's lanes of two-body systems against the checked transcription:
// every two-body scenario the lanes take, in groups of one to all the
// lanes, gives the checked run's bits after every step it makes, and is
// flagged no later than the step at which the checked run faults or
// switches a body off; the quiet ones run to the end without a flag, for
// the checked run's number of steps. Also compiled with the core at -O0
// and at -O3 -march=native.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include "sim/fp.h"
#include "sim/interleaved_pairs.h"
#include "sim/run.h"
#include "sim/surface.h"
#include "tests/support/scenarios.h"

namespace vx {
namespace {

// The checked run of a scenario: the two bodies after every step, its
// steps and whether it ended early (a fault, a body switched off).
struct Checked {
    std::vector<std::vector<TBody>> after;
    std::uint64_t steps = 0;
    bool faulted = false;
    // The first step (from 1) after which a body is off; 0 for none.
    std::size_t off_at = 0;
};

struct Recording : RunObserver {
    const SystemState& s;
    Checked& c;
    Recording(const SystemState& state, Checked& out) : s(state), c(out) {}
    bool keep_going(const RunProgress&) override
    {
        c.after.emplace_back(s.bodies.data(), s.bodies.data() + 2);
        if (!c.off_at && !(s.bodies[0].active && s.bodies[1].active))
            c.off_at = c.after.size();
        return true;
    }
};

Checked checked_run(const SystemState& input)
{
    SystemState s = copy_state(input);
    Checked c;
    Recording watch(s, c);
    NullSurface surface(800, 600);
    try {
        c.steps = run_simulation(s, surface, &watch, {1, StepKernel::checked}).steps;
    } catch (const FloatingPointError&) {
        c.faulted = true;
    }
    return c;
}

// Besides the table of scenarios: the built-in system under other views,
// a planet that escapes (its pixels placed once it may have left the
// region where none can fault), one whose view faults late in the run, one
// falling into the star, a dt that is no whole number of seconds.
std::vector<Scenario> more_scenarios()
{
    std::vector<Scenario> out;
    const struct {
        const char* name;
        double speed, dt, xs, ys;
        std::int32_t ox, oy, oz;
    } cases[] = {
        {"turned 30 40 50", 30000, 8640, 4e11, 4e11, 30, 40, 50},
        {"escaping", 45000, 8640, 4e11, 4e11, -45, -45, 0},
        {"view faulting late", 30000, 8640, 1e22, 3e10, 45, 0, 0},
        {"falling in", 300, 8640, 4e11, 4e11, -45, -45, 0},
        // The counter adds dt in extended precision, which rounds the sum
        // once it passes 2^28 s.
        {"dt not whole", 30000, 86400.37, 4e11, 4e11, -45, -45, 0},
    };
    for (const auto& c : cases) {
        SystemState s;
        set_defaults(s);
        s.bodies[1].vel0.y = c.speed;
        s.dt = c.dt;
        s.xs = c.xs;
        s.ys = c.ys;
        s.ox = c.ox;
        s.oy = c.oy;
        s.oz = c.oz;
        out.push_back({std::string("built-in, ") + c.name, std::move(s), ""});
    }
    return out;
}

// Lanes made the guarded way or the x87 way, as `guarded` says, until the
// end of the scope.
struct LanesOfTheWay {
    explicit LanesOfTheWay(bool guarded) { InterleavedPairs::use_guarded(guarded); }
    ~LanesOfTheWay() { InterleavedPairs::use_guarded(true); }
};

// The table of scenarios with the few above.
std::vector<Scenario> lane_scenarios()
{
    std::vector<Scenario> all = step_scenarios(VEXORBIA_EXAMPLES_DIR);
    for (Scenario& sc : more_scenarios())
        all.push_back(std::move(sc));
    return all;
}

// Two-body systems of every scale, for the guards: masses from 1 to 1e35
// kg (and 0), distances from 1 m to 1e13 m, speeds from 1e-3 to 1e5 m/s
// (and 0), time steps from 1 to 1e6 s; some flat, some with a coordinate
// the bodies share, each run for `steps` steps under a view that holds
// them.
std::vector<Scenario> random_pairs(int count, double steps)
{
    std::mt19937_64 random(20261225);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto scale = [&](double low, double high) {
        return std::pow(10.0, low + (high - low) * unit(random));
    };
    const auto sign = [&] { return unit(random) < 0.5 ? -1.0 : 1.0; };
    std::vector<Scenario> out;
    for (int n = 0; n < count; ++n) {
        SystemState s;
        set_defaults(s);
        const double reach = scale(0, 13);
        const bool flat = unit(random) < 0.3;
        for (int b = 0; b < 2; ++b) {
            TBody& body = s.bodies[b];
            body.mass = unit(random) < 0.05 ? 0 : scale(0, 35);
            body.pos0 = {sign() * reach * unit(random), sign() * reach * unit(random),
                         flat ? 0 : sign() * reach * unit(random)};
            const double speed = unit(random) < 0.1 ? 0 : scale(-3, 5);
            body.vel0 = {sign() * speed * unit(random), sign() * speed * unit(random),
                         flat ? 0 : sign() * speed * unit(random)};
        }
        if (unit(random) < 0.1)
            s.bodies[1].pos0.x = s.bodies[0].pos0.x;
        s.dt = unit(random) < 0.5 ? std::round(scale(0, 6)) : scale(0, 6);
        s.steps = steps;
        s.xs = s.ys = 40 * reach;
        out.push_back({"random pair " + std::to_string(n), std::move(s), ""});
    }
    return out;
}

// What a comparison made: steps, of them those the guards left to the x87
// code, runs to the end and flagged steps.
struct Made {
    std::size_t steps = 0;
    std::uint64_t redone = 0;
    std::size_t quiet = 0, flagged = 0;
};

// Of `all`, at least min_taken are taken into the lanes.
void same_bits_as_the_checked_run_until_flagged(const std::vector<Scenario>& all,
                                                std::size_t min_taken, Made& out)
{
    struct Taken {
        const Scenario* sc;
        Checked checked;
    };
    std::vector<Taken> taken;
    InterleavedPairs probe;
    for (const Scenario& sc : all)
        if (probe.start(0, sc.state, 800, 600)) {
            ASSERT_EQ(sc.state.body_count, 2) << sc.name;
            taken.push_back({&sc, checked_run(sc.state)});
        }
    ASSERT_GE(taken.size(), min_taken);

    std::size_t& quiet = out.quiet;
    std::size_t& flagged = out.flagged;
    // Groups of 1 .. width lanes in turn, so that every count of lanes runs.
    for (std::size_t first = 0, size = 1; first < taken.size();
         first += size, size = size % probe.capacity() + 1) {
        const std::size_t end = std::min(taken.size(), first + size);
        InterleavedPairs lanes;
        struct Lane {
            Taken* t;
            std::uint64_t done;
        };
        std::vector<Lane> lane;
        for (std::size_t k = first; k < end; ++k) {
            ASSERT_TRUE(lanes.start(static_cast<int>(lane.size()), taken[k].sc->state, 800, 600));
            lane.push_back({&taken[k], 0});
        }
        while (!lane.empty()) {
            const InterleavedPairs::Steps made = lanes.step(static_cast<int>(lane.size()));
            for (int i = static_cast<int>(lane.size()) - 1; i >= 0; --i) {
                Lane& l = lane[static_cast<std::size_t>(i)];
                const Checked& c = l.t->checked;
                const std::string& name = l.t->sc->name;
                bool over = false;
                if (made.flagged >> i & 1) {
                    ++flagged;
                    over = true;
                } else {
                    ++l.done;
                    ++out.steps;
                    // A step the checked run did not make whole, or in which
                    // it switched a body off, must be flagged.
                    ASSERT_LE(l.done, c.after.size()) << name;
                    ASSERT_TRUE(c.off_at == 0 || l.done < c.off_at) << name;
                    const std::vector<TBody>& ref = c.after[l.done - 1];
                    for (int b = 0; b < 2; ++b)
                        ASSERT_EQ(lanes.position(i, b), ref[static_cast<std::size_t>(b)].pos)
                            << name << ", step " << l.done << ", body " << b;
                    // Its last step: the run's clock has reached its end.
                    ASSERT_EQ((made.ended >> i & 1) != 0, l.done == c.steps && !c.faulted) << name;
                    if (made.ended >> i & 1) {
                        SystemState end_state = copy_state(l.t->sc->state);
                        lanes.finish(i, end_state);
                        std::string where;
                        EXPECT_TRUE(same_bodies(end_state.bodies.data(), ref.data(), 2, &where))
                            << name << ": " << where;
                        ++quiet;
                        over = true;
                    }
                }
                if (over) {
                    const int last = static_cast<int>(lane.size()) - 1;
                    if (i != last) {
                        lanes.move(last, i);
                        l = lane.back();
                    }
                    lane.pop_back();
                }
            }
        }
        out.redone += lanes.redone();
    }
}

TEST(SweepLanes, SameBitsAsTheCheckedRunUntilFlagged)
{
    if (!InterleavedPairs::available())
        GTEST_SKIP() << "no lanes in this build";
    const LanesOfTheWay x87(false);
    Made made;
    same_bits_as_the_checked_run_until_flagged(lane_scenarios(), 12, made);
    // Both ways out are taken: runs to the end and flagged steps.
    EXPECT_GE(made.quiet, 8u);
    EXPECT_GE(made.flagged, 3u);
}

// The guarded step on the scenarios and on pairs of every scale: every
// step the guards keep is the x87 step, and both ways of a step are taken,
// the guarded one mostly.
TEST(SweepLanes, GuardedSameBitsAsTheCheckedRunUntilFlagged)
{
    if (!InterleavedPairs::guarded_available())
        GTEST_SKIP() << "no guarded lanes here (the x87 build on a processor with AVX-512F)";
    const LanesOfTheWay guarded(true);
    const struct {
        const char* name;
        std::vector<Scenario> scenarios;
        std::size_t min_taken;
    } tables[] = {{"scenarios", lane_scenarios(), 12},
                  {"random pairs", random_pairs(3000, 30), 2000}};
    for (const auto& t : tables) {
        Made made;
        same_bits_as_the_checked_run_until_flagged(t.scenarios, t.min_taken, made);
        std::printf("%s: %zu steps, %llu of them redone, %zu runs to the end, %zu flagged\n",
                    t.name, made.steps, static_cast<unsigned long long>(made.redone), made.quiet,
                    made.flagged);
        EXPECT_GE(made.quiet, 8u) << t.name;
        EXPECT_GE(made.flagged, 3u) << t.name;
        EXPECT_GT(made.redone, 0u) << t.name;
        EXPECT_LT(made.redone, made.steps / 4) << t.name;
    }
}

// What the lanes leave to the ordinary run, at once.
TEST(SweepLanes, LeaveWhatTheyDoNotMakeExactly)
{
    if (!InterleavedPairs::available())
        GTEST_SKIP() << "no lanes in this build";
    const struct {
        const char* name;
        void (*change)(SystemState&);
    } cases[] = {
        {"a dt below 1 s", [](SystemState& s) { s.dt = 0.5; }},
        {"a negative dt", [](SystemState& s) { s.dt = -8640; }},
        {"no step to make", [](SystemState& s) { s.steps = 0; }},
        {"a total beyond 2^62 s", [](SystemState& s) { s.steps = 0x1p62; }},
        {"a NaN number of steps",
         [](SystemState& s) { s.steps = std::numeric_limits<double>::quiet_NaN(); }},
        {"a body switched off", [](SystemState& s) { s.bodies[1].active = false; }},
        {"a view that faults at once", [](SystemState& s) { s.xs = 0; }},
        {"a first pixel that faults",
         [](SystemState& s) {
             // On the viewer's plane, with the view turned nowhere: depth 0.
             s.ox = s.oy = s.oz = 0;
             s.bodies[1].pos0.z = -s.ys;
         }},
    };
    InterleavedPairs lanes;
    for (const auto& c : cases) {
        SystemState s;
        set_defaults(s);
        EXPECT_TRUE(lanes.start(0, s, 800, 600));
        c.change(s);
        EXPECT_FALSE(lanes.start(0, s, 800, 600)) << c.name;
    }
}

} // namespace
} // namespace vx
