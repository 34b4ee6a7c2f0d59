// SPDX-License-Identifier: MIT
// The energy and momentum check of a run: totals of the active bodies in
// plain double, beside the exact run, and the report that compares them.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <vector>

#include "sim/body.h"

namespace vx::cli {

// Total energy (J), momentum (kg m/s) and mass (kg) of the active bodies,
// in double, and which bodies those were.
struct Invariants {
    double energy = 0;
    double px = 0, py = 0, pz = 0;
    double momentum_scale = 0; // sum of |m v|, to judge the momentum's drift
    double mass = 0;
    std::vector<std::int32_t> active; // body numbers, from 1
    bool energy_known = true;         // false, and energy NaN, when a stop cut the pass short
};

// initial: from pos0 and vel0 (before a run), else from pos and vel. The
// pass over every pair ends once *stop is set and the pass has taken more
// than 0.1 s (looked at before each body's pairs, so that a stop takes
// effect within one body's work even with many bodies); the energy is then
// unknown, the rest is whole.
// With `progress`, a pass that takes more than a second shows its share
// done on a terminal (standard error) under that label.
Invariants invariants(const SystemState& s, bool initial, const std::atomic<bool>* stop = nullptr,
                      const char* progress = nullptr);

// |E_end - E_start| / |E_start| (the absolute change when E_start is 0);
// NaN when either energy is unknown.
double energy_drift(const Invariants& start, const Invariants& end);
// |P_end - P_start| / sum of |m v| at the start (absolute when that is 0).
double momentum_drift(const Invariants& start, const Invariants& end);

// The bodies active at the start that are not at the end: switched off by
// the light-speed test, numbered from 1.
std::vector<std::int32_t> switched_off(const Invariants& start, const Invariants& end);

// The report on `out`: energy start, end and drift ("not computed
// (stopped)" for an energy unknown); momentum start, end and
// drift; the centre-of-mass velocity at the start and the end; two lines
// that say what the figures are. `warnings` gets a line when the light-speed
// test switched bodies off, since the end totals then leave them out.
// Without `end` (the run faulted before its first step) every figure of
// the end and every drift is "not computed (no step ran)".
void print_energy(const Invariants& start, const Invariants* end, std::ostream& out,
                  std::ostream& warnings);

} // namespace vx::cli
