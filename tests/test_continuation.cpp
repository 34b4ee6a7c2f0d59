// A run of N steps saved to a state file and continued for M equals a run
// of N + M steps to the bit, for the built-in system, the examples and
// small systems with whole, fractional and sub-second time steps; the state
// file keeps every bit and refuses what it cannot read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/state_file.h"
#include "io/file_error.h"
#include "io/system_file.h"
#include "sim/run.h"
#include "sim/surface.h"

namespace {

using namespace vx;

struct Case {
    const char* name;  // an example's file name, or "" for the built-in system
    double dt;         // 0: the file's
    double steps;      // N + M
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
        {"", 86.4, 5000, {1, 1234, 4999}}, // the counter truncates: 86, 172, 259, ...
        {"", 1.5, 4001, {1, 2, 3, 2000}},  // the counter lags dt * steps by up to a second
        {"", 0.25, 400, {1, 199, 399}},     // below 1 s the run counts steps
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
            // Through the state file's text, as --save-state and --from-state go.
            cli::SavedState saved =
                cli::parse_state_file(cli::state_file_text(first, a.clock), "state");
            saved.system.steps = c.steps - n;
            const RunResult b = continue_simulation(saved.system, none, saved.clock);
            EXPECT_EQ(a.steps + b.steps, all.steps);
            EXPECT_EQ(bits(saved.system), bits(whole));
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

TEST(Continuation, StateFileKeepsEveryBit)
{
    SystemState s;
    set_defaults(s);
    s.bodies[0].pos = {0x1.fffffffffffffp-1022, -0.0, 1e308};
    s.bodies[1].vel = {0x1p-1074, 3.0000000000000004, -2.2250738585072014e-308};
    s.bodies[1].active = false;
    const RunClock clock{-5, 18446744073709551615u, 0.30000000000000004, 7.5};
    const std::string text = cli::state_file_text(s, clock);
    const cli::SavedState back = cli::parse_state_file(text, "state");
    EXPECT_EQ(cli::state_file_text(back.system, back.clock), text);
    EXPECT_EQ(std::memcmp(&back.system.bodies[0].pos, &s.bodies[0].pos, sizeof(Vec3)), 0);
    EXPECT_EQ(std::memcmp(&back.system.bodies[1].vel, &s.bodies[1].vel, sizeof(Vec3)), 0);
    EXPECT_FALSE(back.system.bodies[1].active);
    EXPECT_EQ(back.clock.steps_done, clock.steps_done);
    EXPECT_EQ(back.clock.elapsed, -5);
}

TEST(Continuation, StateFileRefusesWhatItCannotRead)
{
    SystemState s;
    set_defaults(s);
    const std::string good = cli::state_file_text(s, RunClock{});
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::pair<std::string, std::string> cases[] = {
        {"0.961 2 8640 3640 4e+11 4e+11 0\n", "not a state file"},
        {with("dt 8640", "dt 86x0"), "line 2: \"86x0\" is not a number"},
        {with("counter 0", "counter"), "line 4: \"counter\" takes 1 values"},
        {with("counted_steps 0", "counted_steps -1"), "line 5: \"-1\" is not a whole number"},
        {with("body 2 1", "body 3 1"), "line 12: expected body 2"},
        {with("body 2 1", "body 2 2"), "line 12: \"2\" is not a whole number from 0 to 1"},
        {good.substr(0, good.find("body 2")), "the file ends before \"body\""},
        {good + "body 3\n", "unexpected text after the last body"},
    };
    for (const auto& [text, message] : cases) {
        try {
            (void)cli::parse_state_file(text, "x.state");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("x.state: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

} // namespace
