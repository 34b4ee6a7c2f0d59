// SPDX-License-Identifier: MIT
// The straightforward loop: the step as a user would write it in plain C++
// doubles, the benchmarks' third yardstick. Built with -O2 whatever the
// build type; its bits are not the program's (no extended intermediates,
// no checks), so it only ever measures speed.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/body.h"

namespace vx {

struct LoopBody {
    double m, x, y, z, vx, vy, vz, ax, ay, az;
};

// The bodies of s as the loop holds them: masses, positions, velocities.
std::vector<LoopBody> loop_bodies(const SystemState& s);

// steps steps of bodies, body by body in index order as the program moves
// them: each body's pull summed over every body in index order (none from
// itself), then its position and velocity.
void straightforward_steps(std::vector<LoopBody>& bodies, double dt, std::int64_t steps);

} // namespace vx
