// SPDX-License-Identifier: MIT
#include "sim/frame.h"

#include "sim/fp.h"

namespace vx {

bool move_to_centre_of_mass(SystemState& s)
{
    ext m = 0, mp[3] = {0, 0, 0}, mv[3] = {0, 0, 0};
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        if (!b.active)
            continue;
        const ext bm = b.mass;
        const double pos[3] = {b.pos0.x, b.pos0.y, b.pos0.z};
        const double vel[3] = {b.vel0.x, b.vel0.y, b.vel0.z};
        m = m + bm;
        for (int a = 0; a < 3; ++a) {
            mp[a] = mp[a] + bm * ext(pos[a]);
            mv[a] = mv[a] + bm * ext(vel[a]);
        }
    }
    // Tested before any body is written, so a false return leaves them all as they were, and the
    // quotients below never divide by zero.
    if (m == 0)
        return false;
    double p[3], v[3];
    for (int a = 0; a < 3; ++a) {
        p[a] = static_cast<double>(mp[a] / m);
        v[a] = static_cast<double>(mv[a] / m);
    }
    // Inactive bodies shift too, so they keep their place relative to the rest. Masses 1 and 3 at
    // x = 0 and 4 give m = 4, a sum of 12 and a mean of 3: the bodies end at -3 and 1.
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        TBody& b = s.bodies[i];
        b.pos0 = {b.pos0.x - p[0], b.pos0.y - p[1], b.pos0.z - p[2]};
        b.vel0 = {b.vel0.x - v[0], b.vel0.y - v[1], b.vel0.z - v[2]};
    }
    return true;
}

} // namespace vx
