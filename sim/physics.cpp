#include "sim/physics.h"

#include "sim/fp.h"

namespace vx {

namespace {

// The pull of every active record on body, summed into acc (which may be
// body.acc itself).
template <class F>
void sum_pulls(F& f, const TBody& body, const TBody* bodies, std::int32_t count, Vec3& acc)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const TBody& o = bodies[i];
        if (!o.active)
            continue;
        const double dx = f.round(f.sub(body.pos.x, o.pos.x));
        const double dy = f.round(f.sub(body.pos.y, o.pos.y));
        const double dz = f.round(f.sub(body.pos.z, o.pos.z));
        const double r2 = f.round(f.add(f.add(f.mul(dx, dx), f.mul(dy, dy)), f.mul(dz, dz)));
        const double r3 = f.round(f.mul(f.sqrt(r2), r2));
        double k = 0;
        if (!f.equal(r3, 0))
            k = f.round(f.div(f.mul(neg_gravity, o.mass), r3));
        acc.x = f.round(f.add(f.mul(k, dx), acc.x));
        acc.y = f.round(f.add(f.mul(k, dy), acc.y));
        acc.z = f.round(f.add(f.mul(k, dz), acc.z));
    }
}

template <class F>
double position(F& f, double p, double v, double a, double dt)
{
    return f.round(f.add(f.add(f.mul(v, dt), f.mul(f.mul(f.mul(0.5, a), dt), dt)), p));
}

// One step of body into out (out may be body itself).
template <class F>
void step(F& f, const TBody& body, double dt, TBody& out)
{
    out.pos.x = position(f, body.pos.x, body.vel.x, body.acc.x, dt);
    out.pos.y = position(f, body.pos.y, body.vel.y, body.acc.y, dt);
    out.pos.z = position(f, body.pos.z, body.vel.z, body.acc.z, dt);

    out.vel.x = f.round(f.add(f.mul(body.acc.x, dt), body.vel.x));
    out.vel.y = f.round(f.add(f.mul(body.acc.y, dt), body.vel.y));
    out.vel.z = f.round(f.add(f.mul(body.acc.z, dt), body.vel.z));

    const Vec3& v = out.vel;
    const double s2 = f.round(f.add(f.add(f.mul(v.x, v.x), f.mul(v.y, v.y)), f.mul(v.z, v.z)));
    if (f.greater(f.sqrt(s2), light_speed))
        out.active = false;
}

// The same work again with every check, for the rare values that need it:
// it faults where the first non-finite value arose, with what was stored
// before kept.
[[gnu::noinline, gnu::cold]] void sum_pulls_checked(TBody& body, const TBody* bodies,
                                                    std::int32_t count)
{
    fp::Checked checked;
    sum_pulls(checked, body, bodies, count, body.acc);
}

[[gnu::noinline, gnu::cold]] void step_checked(TBody& body, double dt)
{
    fp::Checked checked;
    step(checked, body, dt, body);
}

} // namespace

void compute_acceleration(TBody& body, const TBody* bodies, std::int32_t count)
{
    fp::Watched watched;
    Vec3 acc{0, 0, 0};
    sum_pulls(watched, body, bodies, count, acc);
    body.acc = {0, 0, 0};
    if (__builtin_expect(!watched.non_finite, 1))
        body.acc = acc;
    else
        sum_pulls_checked(body, bodies, count);
}

void advance(TBody& body, double dt)
{
    fp::Watched watched;
    TBody next = body;
    step(watched, body, dt, next);
    if (__builtin_expect(!watched.non_finite, 1)) {
        body.pos = next.pos;
        body.vel = next.vel;
        body.active = next.active;
    } else {
        step_checked(body, dt);
    }
}

} // namespace vx
