// SPDX-License-Identifier: MIT
// A whole run: reset the bodies to their input, step them for dt * steps
// seconds by the whole-second counter and draw each active body's trail; or
// a continued run, whose counter goes on from where an earlier run left it.
// A step costs body_count^2 pair terms plus one projection per active body;
// the loop allocates nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "sim/body.h"
#include "sim/step.h"
#include "sim/surface.h"

namespace vx {

// How far a run has got, reported after every step.
struct RunProgress {
    std::uint64_t steps_done = 0;
    double elapsed = 0; // simulated seconds by the run's counter
    double total = 0;   // dt * steps
    // Share of the run done, 0 .. 1.
    double fraction() const;
};

// Watches a run from inside its loop; the run never waits on it.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // Called after each step; false stops the run there, as if it ended.
    virtual bool keep_going(const RunProgress& p) = 0;
    // Called from inside the handler, right before a floating-point fault
    // leaves the run once every body has its first pixel: p is as of the last
    // whole step, and in the step under way the active bodies below `body`
    // have finished moving (their state is this step's), the others have not.
    // Faults before that come from the screen map or the first pixels.
    virtual void step_cut_short(const RunProgress& p, std::int32_t body)
    {
        (void)p;
        (void)body;
    }
    // A flag the run reads before each body, so that a stop needs no more
    // than one body's pull to take effect, even inside a long step; null
    // for none. Once set, the run ends before the next body moves.
    virtual const std::atomic<bool>* stop_flag() const { return nullptr; }
};

// A run that could never end, refused before anything is touched.
class RunRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The run's clock, as it stands after a run and as a continued run takes it
// up. A fresh run starts from all zeros.
struct RunClock {
    std::int64_t elapsed = 0;     // s, the whole-second counter
    std::uint64_t steps_done = 0; // steps counted since the first part began
    double total = 0;             // s, what the counter runs up to
    double steps = 0;             // what steps_done runs up to when 0 < dt < 1
};

struct RunResult {
    std::uint64_t steps = 0; // whole steps run (in this part, for a continued run)
    bool cancelled = false;
    // The stop came inside a step: the bodies before some index moved in
    // it, the others did not (they are as the last whole step left them).
    bool stopped_inside_step = false;
    // With stopped_inside_step: how many active bodies moved in that step.
    std::int32_t bodies_moved = 0;
    // The clock after the last whole step, for a continued run.
    RunClock clock{};
};

// How the steps are computed; the results are the same bits whatever is
// chosen. The default is the program's: the fastest exact kernel, with the
// thread count picked from the number of bodies.
struct StepOptions {
    // 0: default_step_threads(body count). Any count takes one thread for
    // the steps in which the threads turn out slower (a busy machine).
    std::int32_t threads = 0;
    StepKernel kernel = StepKernel::pipelined;
};

// Floating-point faults (FloatingPointError) and OutOfMemoryError end the
// run at once: what was drawn stays, the bodies keep the state reached.
RunResult run_simulation(SystemState& s, DrawSurface& surface, RunObserver* observer = nullptr,
                         const StepOptions& options = {});

// The same run continued from `from` (RunResult::clock of an earlier one):
// the bodies start from pos0 and vel0 (the state it reached), the counter
// from from.elapsed, and it runs until the counter reaches
// from.total + dt * s.steps (steps_done reaches from.steps + s.steps when
// 0 < dt < 1), each sum taken in extended precision and rounded to double
// once. Whenever that sum is the double dt * (N + M) of a run of N + M
// steps, the bodies end with the same bits as that run's. The progress
// and the result count the steps of this part only.
RunResult continue_simulation(SystemState& s, DrawSurface& surface, const RunClock& from,
                              RunObserver* observer = nullptr, const StepOptions& options = {});

} // namespace vx
