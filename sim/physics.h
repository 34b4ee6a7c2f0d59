// SPDX-License-Identifier: MIT
// Newtonian gravitation and the integration step of one body.
// Cost: compute_acceleration scans all `count` records, so a step of n
// active bodies costs n^2 pair terms; nothing is allocated, nothing shared.
// Every intermediate is extended precision, rounded to double where stored.
#pragma once

#include "sim/body.h"
#include "sim/fp.h"

namespace vx {

// G held negated: the double nearest to -6.672e-11 (m^3 kg^-1 s^-2).
inline constexpr double neg_gravity = -6.672e-11;
// -G m of a body of mass m in extended precision, as the pair term forms
// it: (-G) m, rounded to extended only.
inline ext neg_gm_of(double mass) { return static_cast<ext>(neg_gravity) * mass; }

// m/s; a body faster than this after its step stops taking part.
inline constexpr double light_speed = 300000000.0;

// Sets body.acc to the pull of every active record of bodies[0 .. count-1],
// the body itself included (its own term is zero). Computed without checks
// first and redone checked only when a value came out non-finite.
void compute_acceleration(TBody& body, const TBody* bodies, std::int32_t count);

// Moves body by one step of dt from its acc; switches it off when its new
// speed exceeds light_speed. Unchecked first, like compute_acceleration.
void advance(TBody& body, double dt);

// The same two with every operation checked as it happens: a fault leaves
// exactly what was stored before it. The reference the faster paths are
// measured against, and their fallback.
void compute_acceleration_checked(TBody& body, const TBody* bodies, std::int32_t count);
void advance_checked(TBody& body, double dt);

} // namespace vx
