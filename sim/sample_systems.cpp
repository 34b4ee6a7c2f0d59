// SPDX-License-Identifier: MIT
#include "sim/sample_systems.h"

#include <cmath>

namespace vx {

SystemState ring_system(std::int32_t n, double speed)
{
    SystemState s;
    set_defaults(s);
    s.body_count = n;
    s.bodies = alloc_bodies(n);
    for (std::int32_t i = 0; i < n; ++i) {
        // Evaluated left to right in double, so i is never divided by n as integers: i = 1 of n =
        // 4 gives pi / 2.
        const double a = 2 * 3.141592653589793 * i / n;
        TBody& b = s.bodies[i];
        b.mass = 2e30;
        // Sets the current state along with the initial one, since the step engine gathers pos,
        // not pos0; z rises and falls three times around the ring.
        b.pos0 = b.pos = {1e11 * std::cos(a), 1e11 * std::sin(a), 1e9 * std::sin(3 * a)};
        b.vel0 = b.vel = {-speed * std::sin(a), speed * std::cos(a), 0};
        b.active = true;
    }
    s.dt = 1;
    s.steps = 1;
    return s;
}

} // namespace vx
