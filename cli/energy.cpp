#include "cli/energy.h"

#include <cmath>
#include <cstdio>

#include "sim/physics.h"

namespace vx {

Invariants invariants(const SystemState& s, bool initial)
{
    const double g = -neg_gravity;
    Invariants r;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& a = s.bodies[i];
        if (!a.active)
            continue;
        const Vec3& p = initial ? a.pos0 : a.pos;
        const Vec3& v = initial ? a.vel0 : a.vel;
        r.energy += 0.5 * a.mass * (v.x * v.x + v.y * v.y + v.z * v.z);
        r.px += a.mass * v.x;
        r.py += a.mass * v.y;
        r.pz += a.mass * v.z;
        r.momentum_scale += std::abs(a.mass) * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        for (std::int32_t j = i + 1; j < s.body_count; ++j) {
            const TBody& b = s.bodies[j];
            if (!b.active)
                continue;
            const Vec3& q = initial ? b.pos0 : b.pos;
            const double r2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                              (p.z - q.z) * (p.z - q.z);
            if (r2 > 0)
                r.energy -= g * a.mass * b.mass / std::sqrt(r2);
        }
    }
    return r;
}

void print_energy(const Invariants& a, const Invariants& b)
{
    const double de = a.energy != 0 ? std::abs(b.energy - a.energy) / std::abs(a.energy)
                                    : std::abs(b.energy - a.energy);
    const double dp = std::sqrt((b.px - a.px) * (b.px - a.px) + (b.py - a.py) * (b.py - a.py) +
                                (b.pz - a.pz) * (b.pz - a.pz));
    const double dps = a.momentum_scale != 0 ? dp / a.momentum_scale : dp;
    std::printf("energy start %.17g J\nenergy end %.17g J\nenergy drift %.3e\n", a.energy,
                b.energy, de);
    std::printf("momentum start %.17g %.17g %.17g kg m/s\n", a.px, a.py, a.pz);
    std::printf("momentum end %.17g %.17g %.17g kg m/s\n", b.px, b.py, b.pz);
    std::printf("momentum drift %.3e\n", dps);
}

} // namespace vx
