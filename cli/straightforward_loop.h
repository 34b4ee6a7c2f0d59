// SPDX-License-Identifier: MIT
// The straightforward loop: the step as a user would transcribe the
// program's formulas in plain C++, `long double` intermediates cast to
// double where the formulas round, no checks, built with -O2. The
// benchmarks' third yardstick. Where long double is the x87's type and
// nothing faults or goes faster than light, it gives the program's bits
// (a test holds it to that); it only ever measures speed.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/body.h"

namespace vx {

struct LoopBody {
    double m, x, y, z, vx, vy, vz, ax, ay, az;
};

// The bodies of s as the loop holds them: masses, start positions and
// velocities.
std::vector<LoopBody> loop_bodies(const SystemState& s);

// steps steps of bodies, body by body in index order as the program moves
// them: each body's pull summed over every body in index order (its own
// term zero), then its position and velocity. No light-speed test.
void straightforward_steps(std::vector<LoopBody>& bodies, double dt, std::int64_t steps);

} // namespace vx
