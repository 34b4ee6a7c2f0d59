// SPDX-License-Identifier: MIT
// A kept run drawn again under another view. The view never changes the
// motion, so drawing the kept positions through the new view transform
// makes the same surface operations, in the same order and to the same
// pixels, as a fresh run of the system under that view, and raises the same
// faults at the same step. Cost: one projection per kept position, no
// physics.
#pragma once

#include <cstdint>

#include "sim/path.h"
#include "sim/run.h"
#include "sim/surface.h"

namespace vx {

struct RedrawResult {
    std::uint64_t steps = 0; // whole steps drawn
    bool cancelled = false;  // the observer stopped the redraw
    // False when the path ended before a run under this view would have (a
    // fault of the run's own view, a cancelled run, positions over budget):
    // the surface then shows only the start of that run, and only a fresh
    // run can draw the rest. An over-budget or empty path draws nothing at
    // all, not even the repaint.
    bool complete = true;
};

// Draws `path` on `surface` under `view` exactly as run_simulation would
// draw the kept system with that view: repaint, screen map for the surface's
// size, first pixels, then per step select_trail, move_to and line_to.
// `observer` sees keep_going after each step (false stops the redraw) and
// step_cut_short before a fault, as in the run. Raises FloatingPointError
// where that run would: a fault of this view (map, projection, pixel) or
// the kept motion fault; OutOfMemoryError when the pixel arrays cannot be
// had.
RedrawResult redraw(const KeptPath& path, const View& view, DrawSurface& surface,
                    RunObserver* observer = nullptr);

} // namespace vx
