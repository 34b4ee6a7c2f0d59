// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sim/body.h"
#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/physics_formulas.h"
#include "tests/support/bits.h"
#include "tests/support/scenarios.h"

namespace vx {
namespace {

// Pins the motion arithmetic to exact values and to its edge cases. compute_acceleration sums the
// pull of the other bodies into one body's acc, and advance then reads that acc to move pos and
// vel, so the calls come in that order and a body stepped later sees earlier ones already moved.
// Later tests provoke floating-point faults and check what was stored before the throw; the last
// compares checked and watched arithmetic over whole scenarios.
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TBody body(double mass, Vec3 pos, Vec3 vel = {})
{
    TBody b;
    b.mass = mass;
    b.pos = b.pos0 = pos;
    b.vel = b.vel0 = vel;
    b.active = mass != 0;
    return b;
}

TEST(Physics, GravityConstantIsTheNearestDouble)
{
    // Compared as bits, so an error in the last place fails. The leading B sets the sign bit: the
    // constant is held negated, about -6.672e-11.
    EXPECT_EQ(bits(neg_gravity), 0xBDD25700AB264404u);
}

// The first step of the built-in system, body 0 and then body 1, which
// already sees body 0 moved.
TEST(Physics, FirstStepOfTheBuiltInSystem)
{
    SystemState s;
    set_defaults(s);
    for (int i = 0; i < 2; ++i) {
        s.bodies[i].pos = s.bodies[i].pos0;
        s.bodies[i].vel = s.bodies[i].vel0;
    }
    TBody& star = s.bodies[0];
    TBody& planet = s.bodies[1];

    compute_acceleration(star, s.bodies.data(), 2);
    advance(star, s.dt);
    EXPECT_EQ(bits(star.acc.x), 0x3E531AA0B247DC2Eu);
    EXPECT_EQ(bits(star.pos.x), 0x3FE5402AA8D03748u);
    EXPECT_EQ(bits(star.vel.x), 0x3F2426157C07CA39u);
    EXPECT_EQ(star.acc.y, 0.0);
    EXPECT_EQ(star.pos.y, 0.0);

    compute_acceleration(planet, s.bodies.data(), 2);
    advance(planet, s.dt);
    EXPECT_EQ(bits(planet.acc.x), 0xBF784AC13608571Eu);
    EXPECT_EQ(bits(planet.pos.x), 0x424176577DA786C2u);
    // No pull acts along y here, so this is plain motion: 30000 * 8640 = 259200000, with a step of
    // 8640 s.
    EXPECT_EQ(planet.pos.y, 259200000.0);
    EXPECT_EQ(bits(planet.vel.x), 0xC0499ED7C6FCCBE2u);
    EXPECT_EQ(planet.vel.y, 30000.0);
    EXPECT_TRUE(star.active);
    EXPECT_TRUE(planet.active);
}

TEST(Physics, PlanetSeesTheStarWhereItStandsNow)
{
    TBody bodies[2] = {body(from_bits(0x46393E5939A08CE9), {}), body(6e24, {1.5e11, 0, 0})};
    compute_acceleration(bodies[1], bodies, 2);
    // This is -6.672e-11 * 2e30 / (1.5e11 * 1.5e11), negative because the pull points back to the
    // origin.
    EXPECT_EQ(bodies[1].acc.x, -0.0059306666666666657);
}

TEST(Physics, LoneBodyMovesInAStraightLine)
{
    TBody bodies[2] = {body(5e20, {1, 2, 3}, {10, -20, 0.5}), body(7e22, {9, 9, 9})};
    // The second body keeps its mass but is inactive, so it must add no pull. The motion is then
    // exact: 1 + 10 * 2 = 21, 2 - 20 * 2 = -38, 3 + 0.5 * 2 = 4.
    bodies[1].active = false;
    compute_acceleration(bodies[0], bodies, 2);
    EXPECT_EQ(bodies[0].acc, (Vec3{0, 0, 0}));
    advance(bodies[0], 2);
    EXPECT_EQ(bodies[0].pos, (Vec3{21, -38, 4}));
    EXPECT_EQ(bodies[0].vel, (Vec3{10, -20, 0.5}));
}

TEST(Physics, CoincidentBodiesExertNoPull)
{
    // The distance is zero, so a pull would need a division by zero; the pair must add nothing and
    // raise no fault.
    TBody bodies[2] = {body(1e30, {5, 5, 5}), body(1e30, {5, 5, 5})};
    compute_acceleration(bodies[0], bodies, 2);
    EXPECT_EQ(bodies[0].acc, (Vec3{0, 0, 0}));
}

TEST(Physics, NegativeMassPushesAway)
{
    TBody bodies[2] = {body(-1e20, {0, 0, 0}), body(1e20, {1e6, 0, 0})};
    compute_acceleration(bodies[1], bodies, 2);
    EXPECT_GT(bodies[1].acc.x, 0); // pushed further out
    compute_acceleration(bodies[0], bodies, 2);
    EXPECT_GT(bodies[0].acc.x, 0); // pulled towards the positive mass
}

TEST(Physics, LightSpeedLimitIsStrict)
{
    // Near 3e8 neighbouring doubles lie about 6e-8 apart, so the two cases differ by one rounding
    // step; the limit itself still passes.
    struct Case {
        double vx;
        bool stays_active;
    } cases[] = {
        {300000000.0, true},
        {std::nextafter(300000000.0, inf), false},
    };
    for (const Case& c : cases) {
        TBody b = body(1, {0, 0, 0}, {c.vx, 0, 0});
        advance(b, 1);
        EXPECT_EQ(b.active, c.stays_active) << c.vx;
        EXPECT_EQ(b.vel.x, c.vx); // kept even when switched off
        EXPECT_EQ(b.pos.x, c.vx);
    }
}

// Every fault raises its message at the operation that faults; what was
// stored before stays and the faulting value is not stored.
TEST(Physics, FaultsOfComputeAcceleration)
{
    // The other body goes in as body 0 and self as body 1, the one computed. In the first case dx
    // is 2e154 and its square 4e308, above the largest double of about 1.8e308.
    struct Case {
        const char* name;
        TBody other;
        TBody self;
        const char* message;
        Vec3 acc_after;
    } cases[] = {
        // r2 beyond the double range
        {"far apart",
         body(1, {-1e154, 0, 0}),
         body(1, {1e154, 0, 0}),
         "Floating point overflow",
         {}},
        // k beyond the double range: huge mass, tiny distance
        {"huge pull",
         body(1e308, {0, 0, 0}),
         body(1, {1e-100, 0, 0}),
         "Floating point overflow",
         {}},
        // NaN position: the r3 test compares a NaN
        {"nan position",
         body(1, {nan, 0, 0}),
         body(1, {0, 0, 0}),
         "Invalid floating point operation",
         {}},
        // infinite distance: k = -0, then 0 * inf
        {"infinite distance",
         body(1, {inf, 0, 0}),
         body(1, {0, 0, 0}),
         "Invalid floating point operation",
         {}},
    };
    for (Case& c : cases) {
        TBody bodies[2] = {c.other, c.self};
        // Filled with sevens so that the zeros expected afterwards show that acc is cleared before
        // the operation that faults.
        bodies[1].acc = {7, 7, 7};
        try {
            compute_acceleration(bodies[1], bodies, 2);
            ADD_FAILURE() << c.name << ": no fault";
        } catch (const FloatingPointError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_EQ(bodies[1].acc, c.acc_after) << c.name;
    }
}

TEST(Physics, FaultAfterSomeTermsKeepsTheirSum)
{
    TBody near = body(1e30, {1e11, 0, 0});
    TBody bodies[3] = {body(1, {0, 0, 0}), near, body(1, {-1e155, 0, 0})};
    // Holds the same first two bodies without the distant one, whose squared distance of 1e310
    // overflows. Its result is the sum that must remain when the third body's term faults.
    TBody alone[2] = {bodies[0], near};
    compute_acceleration(alone[0], alone, 2);
    ASSERT_NE(alone[0].acc.x, 0.0);

    EXPECT_THROW(compute_acceleration(bodies[0], bodies, 3), FloatingPointError);
    EXPECT_EQ(bodies[0].acc, alone[0].acc);
}

TEST(Physics, OverflowInAdvanceKeepsWhatWasStored)
{
    TBody b = body(1, {1, 2, 3}, {1e300, 5, 6});
    b.acc = {0, 0, 0};
    try {
        advance(b, 1e10);
        ADD_FAILURE() << "no fault";
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    EXPECT_EQ(b.pos, (Vec3{1, 2, 3})); // x faulted: nothing stored
    EXPECT_EQ(b.vel, (Vec3{1e300, 5, 6}));

    // A velocity that overflows after all three positions were stored.
    TBody c = body(1, {0, 0, 0}, {0, 0, 0});
    // The position term 0.5 * 1.5e308 * 2.25 is 1.6875e308 and still fits, while the velocity term
    // 1.5e308 * 1.5 is 2.25e308 and does not.
    c.acc = {1.5e308, 0, 0};
    EXPECT_THROW(advance(c, 1.5), FloatingPointError);
    EXPECT_EQ(c.pos.x, 0.5 * 1.5e308 * 2.25);
    EXPECT_EQ(c.vel, (Vec3{0, 0, 0}));
}

TEST(Physics, NanVelocityFaultsAtTheSpeedTestAfterStoring)
{
    // A quiet NaN passes through additions and multiplications without a fault, so the results are
    // stored; the comparison with the speed limit then raises it, before active can change.
    TBody b = body(1, {0, 0, 0}, {nan, 0, 0});
    EXPECT_THROW(advance(b, 1), FloatingPointError);
    EXPECT_TRUE(std::isnan(b.pos.x));
    EXPECT_TRUE(std::isnan(b.vel.x));
    EXPECT_TRUE(b.active);
}

// The fast pass rests on this: on finite inputs the unchecked arithmetic,
// which only notes non-finite roundings, gives the checked one's bits.
// Each system is stepped with the checked pass while both are compared.
TEST(Physics, UncheckedAndCheckedPassesAgreeOnFiniteInputs)
{
    std::size_t compared = 0;
    for (Scenario& sc : step_scenarios(VEXORBIA_EXAMPLES_DIR)) {
        if (!sc.fault.empty())
            continue;
        SystemState& s = sc.state;
        reset_to_input(s);
        TBody* const bodies = s.bodies.data();
        for (int step = 0; step < 4; ++step)
            for (std::int32_t j = 0; j < s.body_count; ++j) {
                TBody& b = bodies[j];
                if (!b.active)
                    continue;
                fp::Watched watched;
                fp::Checked checked;
                Vec3 fast{}, exact{};
                formulas::sum_pulls(watched, b, bodies, s.body_count, fast);
                formulas::sum_pulls(checked, b, bodies, s.body_count, exact);
                ASSERT_FALSE(watched.non_finite) << sc.name;
                ASSERT_TRUE(same_bits(fast, exact)) << sc.name << " body " << j;
                // The step reads acc from b, so it has to be set first; both variants then start
                // from the same body and write to their own copy.
                b.acc = exact;
                TBody moved_fast = b, moved_exact = b;
                formulas::step(watched, b, s.dt, moved_fast);
                formulas::step(checked, b, s.dt, moved_exact);
                ASSERT_FALSE(watched.non_finite) << sc.name;
                ASSERT_TRUE(same_bits(moved_fast.pos, moved_exact.pos)) << sc.name << " body " << j;
                ASSERT_TRUE(same_bits(moved_fast.vel, moved_exact.vel)) << sc.name << " body " << j;
                ASSERT_EQ(moved_fast.active, moved_exact.active) << sc.name << " body " << j;
                // Stored before the next j, so later bodies feel the pull from the new position,
                // and both variants again start from equal input.
                b = moved_exact;
                ++compared;
            }
    }
    EXPECT_GT(compared, 1000u);
}

} // namespace
} // namespace vx
