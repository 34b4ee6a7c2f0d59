// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include <sys/resource.h>

#include "sim/body.h"

namespace vx {
namespace {

// Body 2 is the one set in motion: it starts at pos0 x 1.5e11 with vel0 y 30000, while body 1
// starts at the origin.
TEST(SystemState, Defaults)
{
    SystemState s;
    set_defaults(s);
    EXPECT_EQ(s.body_count, 2);
    EXPECT_EQ(s.dt, 8640.0);
    EXPECT_EQ(s.steps, 3640.0);
    EXPECT_EQ(s.xs, 400000000000.0);
    EXPECT_EQ(s.ys, 400000000000.0);
    EXPECT_EQ(s.ox, -45);
    EXPECT_EQ(s.oy, -45);
    EXPECT_EQ(s.oz, 0);
    ASSERT_EQ(s.bodies.size(), 2);
    // Bit patterns pin each mass to one exact double; a value one unit in the last place away
    // fails.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(s.bodies[0].mass), 0x46393E5939A08CE9u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(s.bodies[1].mass), 0x4513DA329B633647u);
    EXPECT_EQ(s.bodies[0].pos0, (Vec3{0, 0, 0}));
    EXPECT_EQ(s.bodies[1].pos0, (Vec3{150000000000.0, 0, 0}));
    EXPECT_EQ(s.bodies[1].vel0, (Vec3{0, 30000, 0}));
    // The starting values live in pos0 and vel0. The running pos, vel and acc stay zero, even for
    // body 2, whose pos0 is not.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(s.bodies[i].active);
        EXPECT_EQ(s.bodies[i].pos, (Vec3{}));
        EXPECT_EQ(s.bodies[i].vel, (Vec3{}));
        EXPECT_EQ(s.bodies[i].acc, (Vec3{}));
    }
}

TEST(SystemState, EmptyArraysAreNotNone)
{
    // A count of zero or less still gives an array, one of size 0, which must stay distinct from
    // no array at all.
    for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        BodyArray a = alloc_bodies(n);
        EXPECT_FALSE(a.is_none()) << n;
        EXPECT_EQ(a.size(), 0) << n;
    }
    SystemState s;
    EXPECT_TRUE(s.bodies.is_none());
    // body_count is no evidence of an array: freeing twice with none present is allowed and leaves
    // the 5 as it was.
    s.body_count = 5;
    free_bodies(s);
    free_bodies(s);
    EXPECT_TRUE(s.bodies.is_none());
    EXPECT_EQ(s.body_count, 5);
}

TEST(SystemState, AllocatedRecordsStartCleared)
{
    BodyArray a = alloc_bodies(3);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].mass, 0.0);
        EXPECT_FALSE(a[i].active);
        EXPECT_EQ(a[i].pos0, (Vec3{}));
    }
}

TEST(SystemState, ClearBodiesStopsAtTheCount)
{
    SystemState s;
    set_defaults(s);
    // The array still holds two records, but clearing goes by body_count, so body 2 keeps its
    // 6e24.
    s.body_count = 1;
    clear_bodies(s);
    EXPECT_EQ(s.bodies[0].mass, 0.0);
    EXPECT_FALSE(s.bodies[0].active);
    EXPECT_EQ(s.bodies[1].mass, 6e24);
    s.body_count = 0;
    clear_bodies(s);
    EXPECT_EQ(s.bodies[1].mass, 6e24);
}

// Under a small address-space limit a large array cannot be had: the
// failure is the program's own error, not a crash.
TEST(SystemState, AllocationFailureIsItsOwnError)
{
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit small = old;
    // The mass alone takes 8 bytes a record, so 2^31 - 1 records need about 16 GiB, beyond this 8
    // GiB. Only the soft limit is lowered, so it can be raised again below.
    small.rlim_cur = rlim_t{8} << 30;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
    const char* what = "no error";
    try {
        alloc_bodies(std::numeric_limits<std::int32_t>::max());
    } catch (const OutOfMemoryError& e) {
        what = e.what();
    }
    setrlimit(RLIMIT_AS, &old);
    EXPECT_STREQ(what, "Out of memory");
}

// A copy holds every setting and record and shares nothing with the
// original; a state without an array copies to one without.
TEST(SystemState, CopyIsWholeAndIndependent)
{
    SystemState s;
    set_defaults(s);
    // Values that differ from the defaults, so a copy that merely called set_defaults would fail.
    s.bodies[1].acc = {1, 2, 3};
    s.bodies[1].active = false;
    SystemState c = copy_state(s);
    EXPECT_EQ(c.body_count, 2);
    EXPECT_EQ(c.dt, 8640.0);
    EXPECT_EQ(c.steps, 3640.0);
    EXPECT_EQ(c.xs, 4e11);
    EXPECT_EQ(c.ox, -45);
    ASSERT_EQ(c.bodies.size(), 2);
    EXPECT_EQ(c.bodies[0].mass, s.bodies[0].mass);
    EXPECT_EQ(c.bodies[1].pos0, s.bodies[1].pos0);
    EXPECT_EQ(c.bodies[1].acc, (Vec3{1, 2, 3}));
    EXPECT_FALSE(c.bodies[1].active);
    c.bodies[1].mass = 0;
    EXPECT_EQ(s.bodies[1].mass, 6e24);

    SystemState none;
    // A count without an array: the copy must go by the array's presence and not allocate three
    // records.
    none.body_count = 3;
    EXPECT_TRUE(copy_state(none).bodies.is_none());
    EXPECT_EQ(copy_state(none).body_count, 3);
}

} // namespace
} // namespace vx
