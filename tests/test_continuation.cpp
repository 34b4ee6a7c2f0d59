// SPDX-License-Identifier: MIT
// The state file of --save-state and --from-state keeps every bit and
// refuses what it cannot read; the split runs themselves are
// test_continued_run.cpp's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "cli/state_file.h"
#include "io/file_error.h"
#include "sim/run.h"

namespace {

using namespace vx;

TEST(Continuation, StateFileKeepsEveryBit)
{
    SystemState s;
    set_defaults(s);
    // These values lose something easily: a full 53-bit significand, the sign of a zero, and below
    // them the smallest subnormal and the smallest normal magnitude.
    s.bodies[0].pos = {0x1.fffffffffffffp-1022, -0.0, 1e308};
    s.bodies[1].vel = {0x1p-1074, 3.0000000000000004, -2.2250738585072014e-308};
    s.bodies[1].active = false;
    // The step count is 2^64 - 1, which a double cannot hold exactly, so it must not pass through
    // one.
    const RunClock clock{-5, 18446744073709551615u, 0.30000000000000004, 7.5};
    const std::string text = cli::state_file_text(s, clock);
    const cli::SavedState back = cli::parse_state_file(text, "state");
    // Writing the parsed state again covers the fields not checked one by one. It cannot show
    // digits lost by the writer, since both texts would lack them, hence the byte comparisons
    // below.
    EXPECT_EQ(cli::state_file_text(back.system, back.clock), text);
    // Compares bytes because == takes -0.0 and 0.0 as equal.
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
    // Changes the first occurrence of from in a copy of the good text. If from is not there,
    // replace throws out_of_range, so a change of the file's format shows up here.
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
        {with("bodies 2", "bodies 16000000"), "line 10: \"bodies\" says more bodies than"},
    };
    for (const auto& [text, message] : cases) {
        try {
            (void)cli::parse_state_file(text, "x.state");
            // Records the failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const FileError& e) {
            // The name passed to the parser must appear in the error; the message is searched for
            // separately.
            EXPECT_NE(std::string(e.what()).find("x.state: "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

} // namespace
