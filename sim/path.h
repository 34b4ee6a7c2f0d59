// SPDX-License-Identifier: MIT
// The kept path of a run: every position the run drew a trail to, so that
// the run can be drawn again under another view without moving a body.
// Invariant: the positions are those the run computed, step by step and in
// body index order; a path holds a prefix of the run's motion and says how
// the run ended after it (end()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/body.h"
#include "sim/fp.h"
#include "sim/run.h"
#include "sim/surface.h"

namespace vx {

// What the view transform reads besides the positions; the drawing size is
// the surface's, as in the run.
struct View {
    double xs = 0;
    double ys = 0;
    std::int32_t ox = 0;
    std::int32_t oy = 0;
    std::int32_t oz = 0;
};

View view_of(const SystemState& s);

// 256 MiB: about 10 million positions whatever the number of bodies (24
// bytes each and 8 a step), 10 bodies over a million steps.
inline constexpr std::size_t default_path_budget = std::size_t{256} << 20;

class KeptPath {
public:
    enum class End {
        none,         // no run kept, or the run raised something else than a fault
        whole_run,    // the run went through all its steps
        motion_fault, // the motion faulted: a run under any view ends there, with fault()
        view_fault,   // the run's own view faulted: the motion after it is unknown
        cancelled,    // the run's observer stopped it: the motion after it is unknown
        over_budget,  // the positions outgrew the budget and were dropped
    };

    End end() const { return end_; }
    // A redraw under any view stands for a whole fresh run.
    bool covers_run() const { return end_ == End::whole_run || end_ == End::motion_fault; }
    // The fault that ended the run (motion_fault, view_fault), and its text.
    FpFault fault() const { return fault_; }
    const std::string& fault_message() const { return fault_message_; }
    // Whole steps kept.
    std::uint64_t steps() const { return steps_; }
    std::int32_t body_count() const { return static_cast<std::int32_t>(initial_.size()); }
    // Positions kept after the initial ones.
    std::size_t positions() const { return positions_; }
    // Memory held for the positions and step times: what the budget is
    // charged, within one block of what they take.
    std::size_t bytes() const { return bytes_; }

private:
    friend class PathKeeper;
    friend struct PathReader;

    // Whole steps, each step's positions in one piece; fixed capacity.
    struct Block {
        std::uint64_t first_step = 0;
        std::vector<Vec3> pos;
        std::vector<double> elapsed; // the run's progress after each step
    };
    struct SwitchOff {
        std::uint64_t step; // the last step (from 1) in which the body moved
        std::int32_t body;
    };

    End end_ = End::none;
    FpFault fault_ = FpFault::invalid;
    std::string fault_message_;
    std::vector<Vec3> initial_;        // pos0 of every body, active or not
    std::vector<std::int32_t> active_; // bodies active at the start, in index order
    std::vector<SwitchOff> switch_offs_;
    std::vector<Block> blocks_;
    std::uint64_t steps_ = 0;
    std::size_t positions_ = 0;
    std::size_t bytes_ = 0;
    double total_ = 0; // the run's dt * steps, as its progress reports it
    // A fault inside a step: the active bodies below cut_ had moved, and their
    // positions follow the last whole step. -1: no step was cut short.
    std::int32_t cut_ = -1;
};

// run_simulation(s, surface, observer, options) that keeps its path into `path`
// (replacing what it held): the run, its drawing, its result and whatever it
// raises are the same. `observer` sees every call it would see without the
// keeping. When the positions would pass `budget` bytes, the path drops them
// and keeps going no further (end() is over_budget).
RunResult run_keeping_path(SystemState& s, DrawSurface& surface, KeptPath& path,
                           RunObserver* observer = nullptr,
                           std::size_t budget = default_path_budget,
                           const StepOptions& options = {});

} // namespace vx
