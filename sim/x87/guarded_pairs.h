// SPDX-License-Identifier: MIT
// Eight two-body systems stepped at once in AVX-512 doubles, one system a
// lane, each formula's x87 result (extended intermediates, rounded to a
// double where the formula rounds) found from error-free transformations
// and kept only where a guard shows it is that result. Cost: about 250
// 8-lane operations a step of all eight, against some 190 x87 instructions
// a step of one; a lane is flagged in a few percent of steps, and the
// caller then makes that lane's step the x87 way.
// Invariant: every lane the guards do not flag has stepped to the x87
// step's bits (state and pull); a flagged lane is left as it was.
// Private to the lanes' .cpp files: only they include it.
#pragma once

#include <cstdint>

namespace vx::x87 {

inline constexpr int guarded_width = 8;

// The lanes' state and constants, a column a field: [b][l] is body b's
// (0 the first, 1 the second) in lane l.
struct alignas(64) PairColumns {
    double x[2][8], y[2][8], z[2][8], vx[2][8], vy[2][8], vz[2][8];
    double ax[2][8], ay[2][8], az[2][8]; // the last step's pull
    // -G m of body b's other body, the extended value as high + low
    // doubles (high its double, low the rest, exactly).
    double gm_high[2][8], gm_low[2][8];
    double dt[8], half_dt[8];
    // Where no pixel of the lane's view can fault (see safe_region).
    double radius2[8], depth_x[8], depth_y[8], depth_z[8], least_depth[8];
};

// Where the processor has AVX-512F and FMA, and the system keeps the zmm
// registers.
bool guarded_pairs_available();

// What a step of the lanes came to: bit l of `flagged`, lane l's step is to
// be made the x87 way (the lane is left as it was); of `outside`, the
// first body of lane l has stepped out of its safe region, bit 8 + l the
// second body.
struct GuardedStep {
    unsigned flagged = 0, outside = 0;
};

// One step of the lanes whose bits are set in `lanes`: the first body's
// pull and step from where the second stands, then the second's from where
// the first now stands. light_limit: as the x87 step's (a square of speed
// at or above it is faster than light; such a step is flagged).
GuardedStep guarded_pair_step(PairColumns& p, unsigned lanes, double light_limit);

} // namespace vx::x87
