#include "sim/physics.h"

#include "sim/fp.h"

namespace vx {

using namespace fp;

void compute_acceleration(TBody& body, const TBody* bodies, std::int32_t count)
{
    body.acc = {0, 0, 0};
    for (std::int32_t i = 0; i < count; ++i) {
        const TBody& o = bodies[i];
        if (!o.active)
            continue;
        const double dx = round(sub(body.pos.x, o.pos.x));
        const double dy = round(sub(body.pos.y, o.pos.y));
        const double dz = round(sub(body.pos.z, o.pos.z));
        const double r2 = round(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz)));
        const double r3 = round(mul(sqrt(r2), r2));
        double k = 0;
        if (!equal(r3, 0))
            k = round(div(mul(neg_gravity, o.mass), r3));
        body.acc.x = round(add(mul(k, dx), body.acc.x));
        body.acc.y = round(add(mul(k, dy), body.acc.y));
        body.acc.z = round(add(mul(k, dz), body.acc.z));
    }
}

namespace {
double position(double p, double v, double a, double dt)
{
    return round(add(add(mul(v, dt), mul(mul(mul(0.5, a), dt), dt)), p));
}
} // namespace

void advance(TBody& body, double dt)
{
    body.pos.x = position(body.pos.x, body.vel.x, body.acc.x, dt);
    body.pos.y = position(body.pos.y, body.vel.y, body.acc.y, dt);
    body.pos.z = position(body.pos.z, body.vel.z, body.acc.z, dt);

    body.vel.x = round(add(mul(body.acc.x, dt), body.vel.x));
    body.vel.y = round(add(mul(body.acc.y, dt), body.vel.y));
    body.vel.z = round(add(mul(body.acc.z, dt), body.vel.z));

    const Vec3& v = body.vel;
    const double s2 = round(add(add(mul(v.x, v.x), mul(v.y, v.y)), mul(v.z, v.z)));
    if (greater(sqrt(s2), light_speed))
        body.active = false;
}

} // namespace vx
