// SPDX-License-Identifier: MIT
#include "sim/physics.h"

#include "sim/fp.h"
#include "sim/physics_formulas.h"

namespace vx {

namespace {

// The same work again with every check, for the rare values that need it:
// it faults where the first non-finite value arose, with what was stored
// before kept.
[[gnu::noinline, gnu::cold]] void sum_pulls_checked(TBody& body, const TBody* bodies,
                                                    std::int32_t count)
{
    fp::Checked checked;
    formulas::sum_pulls(checked, body, bodies, count, body.acc);
}

[[gnu::noinline, gnu::cold]] void step_checked(TBody& body, double dt)
{
    fp::Checked checked;
    formulas::step(checked, body, dt, body);
}

} // namespace

void compute_acceleration(TBody& body, const TBody* bodies, std::int32_t count)
{
    fp::Watched watched;
    Vec3 acc{0, 0, 0};
    formulas::sum_pulls(watched, body, bodies, count, acc);
    body.acc = {0, 0, 0};
    if (__builtin_expect(!watched.non_finite, 1))
        body.acc = acc;
    else
        sum_pulls_checked(body, bodies, count);
}

void compute_acceleration_checked(TBody& body, const TBody* bodies, std::int32_t count)
{
    body.acc = {0, 0, 0};
    sum_pulls_checked(body, bodies, count);
}

void advance(TBody& body, double dt)
{
    fp::Watched watched;
    TBody next = body;
    formulas::step(watched, body, dt, next);
    if (__builtin_expect(!watched.non_finite, 1)) {
        body.pos = next.pos;
        body.vel = next.vel;
        body.active = next.active;
    } else {
        step_checked(body, dt);
    }
}

void advance_checked(TBody& body, double dt) { step_checked(body, dt); }

} // namespace vx
