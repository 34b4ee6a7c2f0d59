// SPDX-License-Identifier: MIT
// One time step of the whole system, in the ways the program can compute
// it. Every way gives the same bits and the same faults at the same
// operation; they differ in speed only. The run makes one StepEngine and
// steps it; the engine's arrays and threads live as long as it does.
// Invariant between steps: the engine's copies of the active bodies'
// positions and masses equal the records' (the records are the truth).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "sim/body.h"
#include "sim/projection.h"

namespace vx {

enum class StepKernel {
    // Each body's pull and step written out with no checks: the yardstick
    // of the benchmarks; not for runs (it would miss faults).
    plain,
    // Every operation checked as it happens: the reference of the tests.
    checked,
    // Each body unchecked, redone checked when a value came out non-finite:
    // the program's first fast path, kept for comparison.
    per_body,
    // Arrays of the active bodies; the pull of one body summed in the same
    // loop that computes the pair terms of the next; one core or several.
    pipelined,
};

// What a step tells as it goes, about each body that moved, in index order:
// either moved(), right after the body moved and before the next one moves,
// or the same in parts: its new pixel placed (place, on the thread that
// moved it, before the next body moves; or place_unchecked), and its line
// drawn later on the stepping thread (draw, in index order); or its pixel,
// placed by the engine by the hook's pixel view, and its line (draw_at).
class StepHook {
public:
    virtual ~StepHook() = default;
    // Body j has moved; may fault (its new pixel), which ends the step.
    virtual void moved(const TBody& body, std::int32_t j) = 0;
    // The new pixel of body j, set aside; may fault as moved() may.
    virtual void place(const TBody& body, std::int32_t j) = 0;
    // The same without faulting: false where place would fault (or might),
    // and the step is then done again the careful way.
    virtual bool place_unchecked(const TBody& body, std::int32_t j) = 0;
    // The line of body j to its placed pixel.
    virtual void draw(std::int32_t j) = 0;
    // Instead of draw(j) when place faulted: what moved() would have drawn
    // before its fault.
    virtual void placing_failed(std::int32_t j) = 0;
    // The view by which place and place_unchecked place pixels, so that the
    // engine may place them itself and hand them over with draw_at.
    virtual const PixelView& pixel_view() const = 0;
    // Instead of place_unchecked and draw: body j's new pixel, placed by the
    // engine without a fault, and its line.
    virtual void draw_at(std::int32_t j, std::int32_t px, std::int32_t py) = 0;
    // draw_at for bodies 0 and 1, in that order, in one call: a two-body
    // step's lines.
    virtual void draw_first_two(const std::int32_t px[2], const std::int32_t py[2]) = 0;
    // False where nothing is drawn: the engine may then leave out the
    // pixels and lines of bodies whose pixels cannot fault, saying so by
    // unseen(j) instead of draw(j) where more of the step may still fault.
    virtual bool wants_lines() const = 0;
    virtual void unseen(std::int32_t j) = 0;
};

// The number of threads the pipelined step uses for n active bodies when
// none is asked for: one core unless the system is large enough for the
// hand-offs between threads to pay.
std::int32_t default_step_threads(std::int32_t n);

class StepEngine {
public:
    // threads: only the pipelined kernel uses more than one; 0 picks
    // default_step_threads. With more than one it times, now and then, a
    // step on the threads and one on a single core and goes on with the
    // faster (the bits are the same either way), so that neither a busy
    // machine nor a thread count too high for the system makes the threads
    // a loss. Throws OutOfMemoryError when the arrays cannot be had.
    StepEngine(SystemState& s, StepKernel kernel, std::int32_t threads);
    ~StepEngine();
    StepEngine(const StepEngine&) = delete;
    StepEngine& operator=(const StepEngine&) = delete;

    // One step: every active body in index order computes its pull, moves
    // and is passed to the hook before the next one moves. When stop is set
    // the step ends before the next body: whole is then false and
    // bodies_moved tells how many moved in this step.
    // Floating-point faults leave the bodies as the checked arithmetic
    // would: those before the faulting one moved, it partly, none after.
    struct Outcome {
        bool whole = true;
        std::int32_t bodies_moved = 0;
    };
    Outcome step(StepHook& hook, const std::atomic<bool>* stop);

    std::int32_t threads() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vx
