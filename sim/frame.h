// SPDX-License-Identifier: MIT
// Moving a system's start values into its centre-of-mass frame.
#pragma once

#include "sim/body.h"

namespace vx {

// The mass-weighted mean position and velocity of the active bodies: each
// sum (of m, m x, ...) in extended precision in body order, each mean the
// extended quotient rounded once to double. False, with `s` unchanged,
// when the active masses sum to zero (no active body, or masses that
// cancel). Otherwise each body's pos0 and vel0 lose the means, each
// difference rounded to double.
bool move_to_centre_of_mass(SystemState& s);

} // namespace vx
