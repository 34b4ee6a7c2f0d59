// SPDX-License-Identifier: MIT
// The step of a system of exactly two active bodies with both new pixels,
// unchecked, as one piece of x87 code in which each body's pull and step
// is interleaved, piece by piece, with the other body's projection, so that
// the processor runs the two chains side by side. Each value is
// rounded where the formulas of the pull, the step, the projection and
// to_pixel round it, and nowhere else, so that when it succeeds the bits
// are those of the checked way. Cost: two pair terms, two steps and two
// projections a step (docs/performance.md has the measured figures).
#pragma once

#include <cstdint>
#include <memory>

#include "sim/body.h"
#include "sim/projection.h"

namespace vx {

// Steps a system of two active bodies, one step a call. Each step also
// works out the first body's next step while the second body's pixel is
// placed, and the next call starts from it: after a true, the records must
// not change until the next call. After a false the next call starts
// afresh from the records.
class PairStepper {
public:
    // Whether it can step by dt on this processor: dt / 2 must be a double
    // (dt not one of the smallest subnormals, not NaN).
    static bool takes(double dt);
    // The bodies' masses stay these for every step.
    PairStepper(const PixelView& view, double dt, double first_mass, double second_mass);
    ~PairStepper();
    PairStepper(const PairStepper&) = delete;
    PairStepper& operator=(const PairStepper&) = delete;

    // Both bodies' step, and their new pixels into px, py; false, with the
    // bodies as they were, when anything came out non-finite, a body went
    // faster than light or a pixel would fault (or may not be had this
    // way): the step must then be taken the careful way.
    bool step(TBody& first, TBody& second, std::int32_t px[2], std::int32_t py[2]);

private:
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
    bool turn_c_ = true;
    // The first body's next step, worked out ahead into scratch_'s Work
    // first_; of no use after a false.
    bool ahead_ = false;
    int first_ = 0;
};

} // namespace vx
