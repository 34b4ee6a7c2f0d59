// SPDX-License-Identifier: MIT
// frame=com's move to the centre-of-mass frame against MPFR: each sum,
// product and quotient rounded to 64 bits as the x87 does, each mean then
// to a double, each difference a double. Built with the core as is and at
// the golden variants' flags: the bits must not move with either.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sim/body.h"
#include "sim/frame.h"

namespace {

using namespace vx;

class Ext {
public:
    explicit Ext(double v = 0)
    {
        mpfr_init2(x_, 64);
        mpfr_set_d(x_, v, MPFR_RNDN);
    }
    ~Ext() { mpfr_clear(x_); }
    Ext(const Ext&) = delete;
    Ext& operator=(const Ext&) = delete;
    mpfr_t x_;
};

// The plain reading of the rule, value by value.
void reference(SystemState& s)
{
    Ext m, mp[3], mv[3], t;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        if (!b.active)
            continue;
        mpfr_add_d(m.x_, m.x_, b.mass, MPFR_RNDN);
        const double p[3] = {b.pos0.x, b.pos0.y, b.pos0.z}, v[3] = {b.vel0.x, b.vel0.y, b.vel0.z};
        for (int a = 0; a < 3; ++a) {
            mpfr_set_d(t.x_, b.mass, MPFR_RNDN);
            mpfr_mul_d(t.x_, t.x_, p[a], MPFR_RNDN);
            mpfr_add(mp[a].x_, mp[a].x_, t.x_, MPFR_RNDN);
            mpfr_set_d(t.x_, b.mass, MPFR_RNDN);
            mpfr_mul_d(t.x_, t.x_, v[a], MPFR_RNDN);
            mpfr_add(mv[a].x_, mv[a].x_, t.x_, MPFR_RNDN);
        }
    }
    double mean_p[3], mean_v[3];
    for (int a = 0; a < 3; ++a) {
        mpfr_div(t.x_, mp[a].x_, m.x_, MPFR_RNDN);
        mean_p[a] = mpfr_get_d(t.x_, MPFR_RNDN);
        mpfr_div(t.x_, mv[a].x_, m.x_, MPFR_RNDN);
        mean_v[a] = mpfr_get_d(t.x_, MPFR_RNDN);
    }
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        TBody& b = s.bodies[i];
        b.pos0 = {b.pos0.x - mean_p[0], b.pos0.y - mean_p[1], b.pos0.z - mean_p[2]};
        b.vel0 = {b.vel0.x - mean_v[0], b.vel0.y - mean_v[1], b.vel0.z - mean_v[2]};
    }
}

// Systems of 1 to 9 bodies, masses and values spread over many magnitudes
// and signs, a few bodies inactive.
TEST(FrameCom, MatchesTheRuleRoundedStepByStep)
{
    std::uint64_t seed = 88172645463325252u;
    const auto next = [&] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    const auto value = [&](int spread) {
        const double mantissa = static_cast<double>(next() >> 11) * 0x1p-53;
        const int exponent = static_cast<int>(next() % (2 * spread + 1)) - spread;
        return ((next() & 1) ? -1 : 1) * std::ldexp(mantissa, exponent);
    };
    int moved = 0;
    for (int system = 0; system < 400; ++system) {
        SystemState s;
        s.body_count = 1 + static_cast<std::int32_t>(next() % 9);
        s.bodies = alloc_bodies(s.body_count);
        for (std::int32_t i = 0; i < s.body_count; ++i) {
            TBody& b = s.bodies[i];
            b.mass = next() % 7 == 0
                         ? 0
                         : std::ldexp(1.0 + value(0), 40 + static_cast<int>(next() % 70));
            b.active = b.mass != 0;
            for (Vec3* v : {&b.pos0, &b.vel0}) {
                const int spread = v == &b.pos0 ? 120 : 40;
                v->x = value(spread), v->y = value(spread), v->z = value(spread);
            }
        }
        SystemState expected = copy_state(s);
        const bool done = move_to_centre_of_mass(s);
        double total = 0;
        for (std::int32_t i = 0; i < s.body_count; ++i)
            total += s.bodies[i].active ? 1 : 0;
        ASSERT_EQ(done, total > 0) << system;
        if (!done)
            continue;
        ++moved;
        reference(expected);
        for (std::int32_t i = 0; i < s.body_count; ++i) {
            EXPECT_EQ(s.bodies[i].pos0, expected.bodies[i].pos0) << system << " body " << i;
            EXPECT_EQ(s.bodies[i].vel0, expected.bodies[i].vel0) << system << " body " << i;
        }
    }
    EXPECT_GT(moved, 300);
}

} // namespace
