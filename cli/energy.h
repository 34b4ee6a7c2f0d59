// The energy and momentum check of a run: totals of the active bodies in
// plain double, beside the exact run, and the report that compares them.
#pragma once

#include "sim/body.h"

namespace vx {

// Total energy (J) and momentum (kg m/s) of the active bodies, in double.
struct Invariants {
    double energy = 0;
    double px = 0, py = 0, pz = 0;
    double momentum_scale = 0; // sum of |m v|, to judge the momentum's drift
};

// initial: from pos0 and vel0 (before a run), else from pos and vel.
Invariants invariants(const SystemState& s, bool initial);

// Six lines on standard output: energy start, end and relative drift (J),
// momentum start and end (kg m/s) and its drift relative to the sum of |m v|.
void print_energy(const Invariants& start, const Invariants& end);

} // namespace vx
