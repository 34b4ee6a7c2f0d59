// SPDX-License-Identifier: MIT
// The formulas of the pair term and of one body's step, written once as
// templates over the arithmetic: fp::Checked raises each fault where it
// happens, fp::Watched only notes a non-finite rounding. Each f.round is a
// rounding to double; every other value stays extended. The named values
// follow the formulas term by term, in the order they are evaluated.
#pragma once

#include "sim/body.h"
#include "sim/fp.h"
#include "sim/physics.h"

namespace vx::formulas {

// The pull of every active record of bodies[0 .. count-1] on body, summed
// into acc (which may be body.acc itself) in index order.
template <class F>
void sum_pulls(F& f, const TBody& body, const TBody* bodies, std::int32_t count, Vec3& acc)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const TBody& o = bodies[i];
        if (!o.active)
            continue;
        // d = body - o, each component rounded.
        const double dx = f.round(f.sub(body.pos.x, o.pos.x));
        const double dy = f.round(f.sub(body.pos.y, o.pos.y));
        const double dz = f.round(f.sub(body.pos.z, o.pos.z));
        // r2 = (dx dx + dy dy) + dz dz, rounded.
        const ext dx2 = f.mul(dx, dx);
        const ext dy2 = f.mul(dy, dy);
        const ext dz2 = f.mul(dz, dz);
        const double r2 = f.round(f.add(f.add(dx2, dy2), dz2));
        // r3 = sqrt(r2) r2 = |d|^3, rounded; the root stays extended.
        const ext r = f.sqrt(r2);
        const double r3 = f.round(f.mul(r, r2));
        // k = (-G m) / r3, rounded; 0 when r3 is 0 (the body itself, or a
        // body at the very same place).
        double k = 0;
        if (!f.equal(r3, 0)) {
            const ext neg_gm = f.mul(neg_gravity, o.mass);
            k = f.round(f.div(neg_gm, r3));
        }
        // acc += k d, each component rounded as it is stored.
        const ext pull_x = f.mul(k, dx);
        acc.x = f.round(f.add(pull_x, acc.x));
        const ext pull_y = f.mul(k, dy);
        acc.y = f.round(f.add(pull_y, acc.y));
        const ext pull_z = f.mul(k, dz);
        acc.z = f.round(f.add(pull_z, acc.z));
    }
}

// One position component after a step: (v dt + ((a/2) dt) dt) + p, rounded.
template <class F>
double position(F& f, double p, double v, double a, double dt)
{
    const ext drift = f.mul(v, dt);
    const ext half_a = f.mul(0.5, a);
    const ext kick = f.mul(f.mul(half_a, dt), dt);
    return f.round(f.add(f.add(drift, kick), p));
}

// One velocity component after a step: a dt + v, rounded.
template <class F>
double velocity(F& f, double v, double a, double dt)
{
    const ext dv = f.mul(a, dt);
    return f.round(f.add(dv, v));
}

// True when the speed sqrt((vx vx + vy vy) + vz vz) exceeds light_speed;
// the sum of squares is rounded before its root is taken.
template <class F>
bool faster_than_light(F& f, const Vec3& v)
{
    const ext vx2 = f.mul(v.x, v.x);
    const ext vy2 = f.mul(v.y, v.y);
    const ext vz2 = f.mul(v.z, v.z);
    const double s2 = f.round(f.add(f.add(vx2, vy2), vz2));
    return f.greater(f.sqrt(s2), light_speed);
}

// One step of body into out (out may be body itself): positions x, y, z
// from the old velocity, then velocities, then the light-speed test.
template <class F>
void step(F& f, const TBody& body, double dt, TBody& out)
{
    out.pos.x = position(f, body.pos.x, body.vel.x, body.acc.x, dt);
    out.pos.y = position(f, body.pos.y, body.vel.y, body.acc.y, dt);
    out.pos.z = position(f, body.pos.z, body.vel.z, body.acc.z, dt);

    out.vel.x = velocity(f, body.vel.x, body.acc.x, dt);
    out.vel.y = velocity(f, body.vel.y, body.acc.y, dt);
    out.vel.z = velocity(f, body.vel.z, body.acc.z, dt);

    if (faster_than_light(f, out.vel))
        out.active = false;
}

} // namespace vx::formulas
