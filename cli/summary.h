// SPDX-License-Identifier: MIT
// What a run came to, in few figures: for people (`run` without outputs,
// `--summary`), for the JSON report and as the columns of a sweep's rows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/energy.h"
#include "sim/body.h"
#include "sim/run.h"
#include "text/real_text.h"

namespace vx::cli {

// How a run ended. fault_code is one of none, overflow, division_by_zero,
// invalid, out_of_memory, refused (the run could never end and did not
// start); fault is the message, empty for none.
struct RunEnding {
    std::uint64_t steps = 0;
    std::string fault_code = "none";
    std::string fault;
    bool stopped = false; // by the observer (Ctrl-C)
    // The run faulted before its first step, before even the bodies were
    // set to their input: the state after it tells nothing of a motion.
    bool no_step = false;
    bool refused() const { return fault_code == "refused"; }
};

// A run (run_simulation, or a view's draw) with its faults caught into the
// ending.
RunEnding run_catching(const std::function<RunResult()>& run);

struct RunSummary {
    std::uint64_t steps = 0;
    double time_s = 0;                      // steps made x dt: how far the bodies moved in time
    std::int32_t active_start = 0;          // bodies taking part at the start
    std::int32_t active = 0;                // at the end
    std::vector<std::int32_t> switched_off; // by the light-speed test, from 1
    std::vector<std::int32_t> escaping;     // unbound, from 1 (see escaping_bodies)
    std::string fault_code = "none";
    std::string fault;
    bool stopped = false;
    double energy_drift = 0, momentum_drift = 0; // NaN when the run was refused or no step ran
    // False when a stop cut the pass over every pair short, or no step ran:
    // the energy drift is then NaN, the escaping bodies empty.
    bool energy_known = true, escaping_known = true;
    bool no_step = false; // RunEnding::no_step: the figures after the run are not computed
};

// The active bodies whose own energy in the centre-of-mass frame,
// m |v - v_cm|^2 / 2 - sum of G m m' / r over the other active bodies, is
// positive: bodies on their way out. Plain double, numbered from 1; none
// when *stop is set before the pass is through (looked at before each body).
std::optional<std::vector<std::int32_t>> escaping_bodies(const SystemState& s,
                                                         const std::atomic<bool>* stop = nullptr);

// `start` holds the invariants taken before the run; s is the state after.
RunSummary summarize(const SystemState& s, const Invariants& start, const RunEnding& end);
// With the invariants after the run already taken (unused for a refused
// run); the pass for the escaping bodies ends once *stop is set.
RunSummary summarize(const SystemState& s, const Invariants& start, const Invariants& after,
                     const RunEnding& end, const std::atomic<bool>* stop);

// A few lines for people: steps made, simulated time, bodies still active, the
// energy drift ("not computed (stopped)" or "not computed (no step ran)"
// when unknown) and the fault.
void print_summary(const RunSummary& r, std::ostream& out);

// The columns of a summary in a sweep's rows, and one row's fields: reals
// in the shortest text that reads back as the same double, the bodies
// switched off and escaping as counts, the fault as its code ("stopped"
// after Ctrl-C).
const std::vector<std::string>& summary_columns();
std::vector<std::string> summary_fields(const RunSummary& r);

} // namespace vx::cli
