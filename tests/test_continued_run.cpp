// SPDX-License-Identifier: MIT
// A run of N steps continued for M (continue_simulation from the first
// part's clock) ends with the bits of one run of N + M steps, for the
// built-in system, the examples and small systems with whole, fractional
// and sub-second time steps. Built with the core at each optimisation level
// the golden tests use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/system_file.h"
#include "sim/run.h"
#include "sim/surface.h"

namespace {

using namespace vx;

struct Case {
    const char* name;           // an example's file name, or "" for the built-in system
    double dt;                  // 0: the file's
    double steps;               // N + M
    std::vector<double> splits; // the N to try
};

SystemState load(const Case& c)
{
    SystemState s;
    set_defaults(s);
    if (*c.name)
        read_system_file(std::string(VEXORBIA_EXAMPLES_DIR) + "/" + c.name, s);
    if (c.dt != 0)
        s.dt = c.dt;
    s.steps = c.steps;
    return s;
}

// The bodies' bits: mass, state and flag of each.
std::string bits(const SystemState& s)
{
    std::string b;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& t = s.bodies[i];
        const double v[] = {t.mass, t.pos.x, t.pos.y, t.pos.z, t.vel.x, t.vel.y, t.vel.z};
        b.append(reinterpret_cast<const char*>(v), sizeof v);
        b += t.active ? '1' : '0';
    }
    return b;
}

TEST(Continuation, SplitRunEndsWithTheBitsOfTheWholeRun)
{
    const Case cases[] = {
        {"", 0, 3640, {0, 1, 1820, 3639, 3640}},
        {"", 864, 5000, {1, 2500, 4999}},
        {"", 86.4, 5000, {1, 1234, 4999}},     // the counter truncates: 86, 172, 259, ...
        {"", 1.5, 4001, {1, 2, 3, 2000}},      // the counter lags dt * steps by up to a second
        {"", 0.25, 400, {1, 199, 399}},        // below 1 s the run counts steps
        {"", 0.25, 400.5, {0.5, 2.5, 200.25}}, // fractional steps make whole ones
        {"inner-planets.ssf", 0, 6000, {1, 3000, 5999}},
        {"figure-eight.ssf", 0, 6000, {2999}},
        {"binary-star.ssf", 0, 6000, {4321}},
        {"sun-earth-moon.ssf", 0, 6000, {17}},
    };
    for (const Case& c : cases) {
        SystemState whole = load(c);
        NullSurface none;
        const RunResult all = run_simulation(whole, none);
        for (double n : c.splits) {
            SCOPED_TRACE(std::string(*c.name ? c.name : "built-in") + " dt " +
                         std::to_string(c.dt) + " split at " + std::to_string(n));
            SystemState first = load(c);
            first.steps = n;
            const RunResult a = run_simulation(first, none);
            // The second part starts from the state the first reached.
            SystemState second = copy_state(first);
            for (std::int32_t i = 0; i < second.body_count; ++i) {
                second.bodies[i].pos0 = second.bodies[i].pos;
                second.bodies[i].vel0 = second.bodies[i].vel;
            }
            second.steps = c.steps - n;
            const RunResult b = continue_simulation(second, none, a.clock);
            EXPECT_EQ(a.steps + b.steps, all.steps);
            EXPECT_EQ(bits(second), bits(whole));
            EXPECT_EQ(b.clock.elapsed, all.clock.elapsed);
        }
    }
}

// Below 1 s the clock counts steps: a continuation for 0 steps makes none,
// and for M makes M more, counted on from the saved count.
TEST(Continuation, SubSecondStepsCountOnFromTheSavedCount)
{
    SystemState s;
    set_defaults(s);
    s.dt = 0.1;
    s.steps = 2.5; // three steps
    NullSurface none;
    const RunResult a = run_simulation(s, none);
    EXPECT_EQ(a.steps, 3u);
    SystemState next = copy_state(s);
    next.steps = 0;
    EXPECT_EQ(continue_simulation(next, none, a.clock).steps, 0u);
    next.steps = 2;
    const RunResult c = continue_simulation(next, none, a.clock);
    EXPECT_EQ(c.steps, 2u); // up to 4.5: steps 4 and 5
    EXPECT_EQ(c.clock.steps_done, 5u);
}

} // namespace
