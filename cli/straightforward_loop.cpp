// SPDX-License-Identifier: MIT
#include "cli/straightforward_loop.h"

#include <cmath>

namespace vx {

// Copies a system's bodies into flat records and advances them in place with a direct sum over
// pairs. The caller converts once and can then step the same vector repeatedly, since positions
// and velocities carry over between calls; the accelerations are overwritten at each step.
std::vector<LoopBody> loop_bodies(const SystemState& s)
{
    std::vector<LoopBody> bodies;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        bodies.push_back(
            {b.mass, b.pos0.x, b.pos0.y, b.pos0.z, b.vel0.x, b.vel0.y, b.vel0.z, 0, 0, 0});
    }
    return bodies;
}

void straightforward_steps(std::vector<LoopBody>& bodies, double dt, std::int64_t steps)
{
    using real = long double;
    const double neg_g = -6.672e-11;
    const std::size_t n = bodies.size();
    for (std::int64_t s = 0; s < steps; ++s) {
        for (std::size_t i = 0; i < n; ++i) {
            // A reference into the vector: body i moves before body i + 1 is computed, so later
            // bodies feel its new position.
            LoopBody& b = bodies[i];
            double ax = 0, ay = 0, az = 0;
            for (std::size_t j = 0; j < n; ++j) {
                const LoopBody& o = bodies[j];
                const double dx = static_cast<double>(real(b.x) - o.x);
                const double dy = static_cast<double>(real(b.y) - o.y);
                const double dz = static_cast<double>(real(b.z) - o.z);
                const double r2 =
                    static_cast<double>(real(dx) * dx + real(dy) * dy + real(dz) * dz);
                const double r3 = static_cast<double>(std::sqrt(real(r2)) * r2);
                // r3 is 0 for the body itself and for coincident ones; the test avoids a division
                // by zero.
                const double k = r3 == 0 ? 0 : static_cast<double>(real(neg_g) * o.m / r3);
                ax = static_cast<double>(real(k) * dx + ax);
                ay = static_cast<double>(real(k) * dy + ay);
                az = static_cast<double>(real(k) * dz + az);
            }
            b.ax = ax;
            b.ay = ay;
            b.az = az;
            // Position comes first because it needs the old velocity: with x 0, vx 1, ax 3 and dt
            // 2 it becomes 8, then vx becomes 7.
            b.x = static_cast<double>(real(b.vx) * dt + real(0.5) * ax * dt * dt + b.x);
            b.y = static_cast<double>(real(b.vy) * dt + real(0.5) * ay * dt * dt + b.y);
            b.z = static_cast<double>(real(b.vz) * dt + real(0.5) * az * dt * dt + b.z);
            b.vx = static_cast<double>(real(ax) * dt + b.vx);
            b.vy = static_cast<double>(real(ay) * dt + b.vy);
            b.vz = static_cast<double>(real(az) * dt + b.vz);
        }
    }
}

} // namespace vx
