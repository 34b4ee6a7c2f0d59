// SPDX-License-Identifier: MIT
#include "cli/straightforward_loop.h"

#include <cmath>

namespace vx {

std::vector<LoopBody> loop_bodies(const SystemState& s)
{
    std::vector<LoopBody> bodies;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        bodies.push_back({b.mass, b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z, 0, 0, 0});
    }
    return bodies;
}

void straightforward_steps(std::vector<LoopBody>& bodies, double dt, std::int64_t steps)
{
    const double g = 6.672e-11;
    const std::size_t n = bodies.size();
    for (std::int64_t s = 0; s < steps; ++s) {
        for (std::size_t i = 0; i < n; ++i) {
            LoopBody& b = bodies[i];
            double ax = 0, ay = 0, az = 0;
            for (std::size_t j = 0; j < n; ++j) {
                const LoopBody& o = bodies[j];
                const double dx = b.x - o.x, dy = b.y - o.y, dz = b.z - o.z;
                const double r2 = dx * dx + dy * dy + dz * dz;
                const double r3 = std::sqrt(r2) * r2;
                if (r3 == 0)
                    continue;
                const double k = -g * o.m / r3;
                ax += k * dx;
                ay += k * dy;
                az += k * dz;
            }
            b.ax = ax;
            b.ay = ay;
            b.az = az;
            b.x += b.vx * dt + 0.5 * ax * dt * dt;
            b.y += b.vy * dt + 0.5 * ay * dt * dt;
            b.z += b.vz * dt + 0.5 * az * dt * dt;
            b.vx += ax * dt;
            b.vy += ay * dt;
            b.vz += az * dt;
        }
    }
}

} // namespace vx
