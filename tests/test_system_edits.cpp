// SPDX-License-Identifier: MIT
// The edits of a system that the window and the page share: the settings
// read back, the body array resized for a new count, the body table's cells
// and whether a changed system still moves as the kept path does.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <sys/resource.h>

#include "io/settings_entries.h"
#include "sim/fp.h"
#include "sim/system_edits.h"
#include "tests/support/fault_of.h"
#include "tests/support/message_of.h"
#include "tests/support/state_dump.h"
#include "text/number_text.h"

namespace vx {
namespace {

// A body's every field, by bit pattern.
std::string record(const TBody& b)
{
    SystemState s;
    s.body_count = 1;
    s.bodies = alloc_bodies(1);
    s.bodies[0] = b;
    return dump(s);
}

// Bodies whose every field, run state included, tells them apart.
SystemState numbered(std::int32_t count)
{
    SystemState s;
    set_defaults(s);
    s.body_count = count;
    s.bodies = alloc_bodies(count);
    for (std::int32_t i = 0; i < count; ++i) {
        const double k = i + 1;
        TBody& b = s.bodies[i];
        b.mass = k * 1e24;
        b.pos = {k, 2 * k, 3 * k};
        b.vel = {4 * k, 5 * k, 6 * k};
        b.pos0 = {7 * k, 8 * k, 9 * k};
        b.vel0 = {10 * k, 11 * k, 12 * k};
        b.acc = {13 * k, 14 * k, 15 * k};
        b.active = i % 2 == 0;
    }
    return s;
}

// ------------------------------------------------------------ store_settings

// The count is read first and strictly: rejected, it stores nothing at all;
// otherwise every setting is stored, whatever the count (0 and below too).
TEST(StoreSettings, CountFirstThenTheRest)
{
    struct Case {
        const char* count;
        const char* ox;
        bool stored;
        std::int32_t body_count, angle;
    };
    const Case cases[] = {
        {"3", "12", true, 3, 12},   {"0", "-45", true, 0, -45}, {"-2", "30x", true, -2, 30},
        {"1", "abc", true, 1, 0}, // an angle reads leniently
        {"abc", "12", false, 0, 0}, {"", "12", false, 0, 0},    {"2.5", "12", false, 0, 0},
    };
    for (const Case& c : cases) {
        SystemState s = numbered(2);
        const std::string before = dump(s);
        const SettingsEntries entries{c.count, 100, 0.1, 5e11, 6e11, c.ox, "-1", "2"};
        if (!c.stored) {
            EXPECT_EQ(message_of<ConversionError>([&] { store_settings(s, entries); }),
                      "'" + std::string(c.count) + "' is not a valid integer value")
                << c.count;
            EXPECT_EQ(dump(s), before) << c.count;
            continue;
        }
        store_settings(s, entries);
        SystemState want = numbered(2);
        want.body_count = c.body_count;
        want.steps = 100;
        want.dt = 0.1;
        want.xs = 5e11;
        want.ys = 6e11;
        want.ox = c.angle;
        want.oy = -1;
        want.oz = 2;
        EXPECT_EQ(dump(s), dump(want)) << c.count;
    }
}

// ------------------------------------------------------------- resize_bodies

// Raising the count keeps every old body whole and appends cleared ones;
// lowering it keeps the first; a count below 1 changes nothing at all.
TEST(ResizeBodies, KeepsTheFirstBodiesThatFit)
{
    struct Case {
        std::int32_t old_count, new_count;
        bool resized;
    };
    const Case cases[] = {
        {2, 3, true},  {3, 2, true},  {3, 1, true},   {2, 2, true},  {1, 5, true},    {0, 2, true},
        {-3, 1, true}, {2, 0, false}, {2, -5, false}, {0, 0, false}, {-1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.old_count) + " -> " + std::to_string(c.new_count));
        const SystemState old = numbered(std::max(c.old_count, 0));
        SystemState s = copy_state(old);
        s.body_count = c.new_count;
        const std::string unchanged = dump(s);
        const TBody* const old_array = s.bodies.data();
        ASSERT_EQ(resize_bodies(s, c.old_count), c.resized);
        if (!c.resized) {
            EXPECT_EQ(dump(s), unchanged);
            EXPECT_EQ(s.bodies.data(), old_array);
            continue;
        }
        EXPECT_EQ(s.body_count, c.new_count);
        ASSERT_EQ(s.bodies.size(), c.new_count);
        for (std::int32_t i = 0; i < c.new_count; ++i)
            EXPECT_EQ(record(s.bodies[i]), record(i < c.old_count ? old.bodies[i] : TBody{}))
                << "body " << i;
    }
}

// A count whose array cannot be had (under a small address-space limit):
// the old bodies and their count stay, and the message says how many.
class ResizeWithoutRoom : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(getrlimit(RLIMIT_AS, &old_), 0);
        rlimit small = old_;
        small.rlim_cur = rlim_t{8} << 30;
        ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
    }
    void TearDown() override { setrlimit(RLIMIT_AS, &old_); }

private:
    rlimit old_{};
};

TEST_F(ResizeWithoutRoom, KeepsTheOldBodies)
{
    constexpr std::int32_t huge = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t old_count;
        const char* message;
    };
    const Case cases[] = {
        {2, "Out of memory for 2147483647 bodies; the system keeps its 2 bodies"},
        {1, "Out of memory for 2147483647 bodies; the system keeps its 1 body"},
        {0, "Out of memory for 2147483647 bodies; the system keeps its 0 bodies"},
        {-4, "Out of memory for 2147483647 bodies; the system keeps its 0 bodies"},
    };
    for (const Case& c : cases) {
        SystemState s = numbered(std::max(c.old_count, 0));
        s.body_count = c.old_count;
        const std::string before = dump(s);
        s.body_count = huge;
        std::int32_t wanted = 0, kept = -1;
        EXPECT_EQ(message_of<NoRoomForBodies>([&] {
                      try {
                          resize_bodies(s, c.old_count);
                      } catch (const NoRoomForBodies& e) {
                          wanted = e.wanted();
                          kept = e.kept();
                          throw;
                      }
                  }),
                  c.message);
        EXPECT_EQ(wanted, huge);
        EXPECT_EQ(kept, std::max(c.old_count, 0));
        EXPECT_EQ(dump(s), before) << c.old_count;
    }
}

// ------------------------------------------------------------ the body table

// Each row is its own field and nothing else changes; a mass sets `active`.
TEST(BodyTable, RowsAreTheInputFields)
{
    const TBody base = numbered(1).bodies[0];
    for (int row = 1; row <= body_quantities; ++row) {
        TBody b = base;
        set_body_quantity(b, row, -0.5);
        TBody want = base;
        double* const fields[] = {&want.mass,   &want.pos0.x, &want.pos0.y, &want.pos0.z,
                                  &want.vel0.x, &want.vel0.y, &want.vel0.z};
        *fields[row - 1] = -0.5;
        EXPECT_EQ(record(b), record(want)) << "row " << row;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(body_quantity(b, row)),
                  std::bit_cast<std::uint64_t>(-0.5))
            << "row " << row;
    }
}

TEST(BodyTable, MassSetsActive)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double mass;
        bool was_active;
        const char* fault; // "none", or the invalid operation's text
        bool active;
    };
    const Case cases[] = {
        {6e24, false, "none", true},
        {-1, false, "none", true},
        {std::numeric_limits<double>::infinity(), false, "none", true},
        {std::numeric_limits<double>::denorm_min(), false, "none", true},
        {0.0, true, "none", false},
        {-0.0, true, "none", false},
        // Not a number: stored, then the fault; `active` stays as it was.
        {nan, true, "Invalid floating point operation", true},
        {-nan, false, "Invalid floating point operation", false},
    };
    for (const Case& c : cases) {
        TBody b;
        b.active = c.was_active;
        EXPECT_EQ(fault_of([&] { set_body_quantity(b, 1, c.mass); }), c.fault) << c.mass;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(b.mass), std::bit_cast<std::uint64_t>(c.mass));
        EXPECT_EQ(b.active, c.active) << c.mass;
    }
}

// Read as the front ends read the table, body by body, the mass first: a
// mass that is not a number ends the reading at its body; what was read
// before it stays and the rest keeps its values.
TEST(BodyTable, NotANumberMassEndsTheReading)
{
    SystemState s = numbered(3);
    const SystemState before = copy_state(s);
    auto cell = [](std::int32_t i, int row) {
        return i == 1 && row == 1 ? std::nan("") : 100.0 * (i + 1) + row;
    };
    EXPECT_EQ(fault_of([&] {
                  for (std::int32_t i = 0; i < s.body_count; ++i)
                      for (int row = 1; row <= body_quantities; ++row)
                          set_body_quantity(s.bodies[i], row, cell(i, row));
              }),
              "Invalid floating point operation");
    for (int row = 1; row <= body_quantities; ++row)
        EXPECT_EQ(body_quantity(s.bodies[0], row), cell(0, row));
    EXPECT_TRUE(std::isnan(s.bodies[1].mass));
    EXPECT_EQ(s.bodies[1].active, before.bodies[1].active);
    for (int row = 2; row <= body_quantities; ++row)
        EXPECT_EQ(body_quantity(s.bodies[1], row), body_quantity(before.bodies[1], row));
    EXPECT_EQ(record(s.bodies[2]), record(before.bodies[2]));
}

// --------------------------------------------------------------- same_motion

// The view and the run state may change; what a run reads may not, to the
// bit: a -0 for a 0 is another motion, a NaN of the same bits is the same.
TEST(SameMotion, WhatARunReads)
{
    struct Case {
        const char* change;
        void (*apply)(SystemState&);
        bool same;
    };
    const Case cases[] = {
        {"nothing", [](SystemState&) {}, true},
        {"the view",
         [](SystemState& s) {
             s.xs = 1;
             s.ys = 2;
             s.ox = 3;
             s.oy = 4;
             s.oz = 5;
         },
         true},
        {"the run state",
         [](SystemState& s) {
             s.bodies[1].pos.x = 1;
             s.bodies[1].vel.y = 2;
             s.bodies[0].acc.z = 3;
         },
         true},
        {"the count", [](SystemState& s) { s.body_count = 1; }, false},
        {"dt", [](SystemState& s) { s.dt = std::nextafter(s.dt, 0.0); }, false},
        {"steps", [](SystemState& s) { s.steps += 1; }, false},
        {"a mass", [](SystemState& s) { s.bodies[1].mass = 6.0000000001e24; }, false},
        {"active", [](SystemState& s) { s.bodies[0].active = false; }, false},
        {"pos0 x", [](SystemState& s) { s.bodies[1].pos0.x += 1; }, false},
        {"pos0 z, 0 to -0", [](SystemState& s) { s.bodies[1].pos0.z = -0.0; }, false},
        {"vel0 y", [](SystemState& s) { s.bodies[1].vel0.y = 1; }, false},
        {"vel0 x of the first", [](SystemState& s) { s.bodies[0].vel0.x = 1; }, false},
    };
    for (const Case& c : cases) {
        SystemState a;
        set_defaults(a);
        SystemState b = copy_state(a);
        c.apply(b);
        EXPECT_EQ(same_motion(a, b), c.same) << c.change;
        EXPECT_EQ(same_motion(b, a), c.same) << c.change;
    }
    SystemState a = numbered(2), b = numbered(2);
    a.bodies[0].mass = b.bodies[0].mass = std::nan("");
    EXPECT_TRUE(same_motion(a, b));
    // Only the bodies in use count: the arrays may differ beyond them.
    a.body_count = b.body_count = 1;
    b.bodies[1].mass = 1;
    EXPECT_TRUE(same_motion(a, b));
}

} // namespace
} // namespace vx
