// The step of a system of exactly two active bodies with both new pixels,
// unchecked, as one piece of x87 code in which the second body's pull and
// the first body's projection are interleaved instruction by instruction,
// so that the processor runs the two chains side by side. Each value is
// rounded where the formulas of the pull, the step, the projection and
// to_pixel round it, and nowhere else, so that when it succeeds the bits
// are those of the checked way. Cost: two pair terms, two steps and two
// projections, about 250 cycles on one core.
#pragma once

#include <cstdint>

#include "sim/body.h"
#include "sim/projection.h"

namespace vx {

// What places a pixel: the view's turns, its distances and the screen map.
struct PixelView {
    ViewRotation rot;
    double xs = 0, ys = 0;
    TScreenMap map;
};

// The step's result for both bodies, in index order.
struct PairOutcome {
    Vec3 pos[2], vel[2], acc[2];
    std::int32_t px[2], py[2]; // the new pixels
};

// Both bodies' step and new pixels into out; false, with out of no use,
// when anything came out non-finite, a body went faster than light or a
// pixel would fault (or may not be had this way): the step must then be
// taken the careful way.
bool pair_step(const TBody& first, const TBody& second, double dt, const PixelView& view,
               PairOutcome& out);

} // namespace vx
