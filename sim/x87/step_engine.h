// SPDX-License-Identifier: MIT
// The x87 build's step engine, private to its three files: the dispatcher
// with its timing of the threads against one core (step_engine.cpp), the
// single-core loops (step_one_core.cpp) and the wavefront on several threads
// (step_wavefront.cpp). Each strategy's state is grouped below under its
// name. Invariant between steps: where the pipelined loop or the wavefront
// stepped last, src_ holds the active bodies' positions and masses as the
// records have them; the small-system and two-body ways step the records
// alone (arrays_stale_ tells the dispatcher so).
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "sim/body.h"
#include "sim/safe_region.h"
#include "sim/step.h"
#include "sim/x87/layout.h"
#include "sim/x87/pair_step.h"
#include "sim/x87/pair_terms.h"

namespace vx {

// The cores this process may run on (its affinity mask, as taskset or a
// container sets it), at least 1.
std::int32_t usable_cores();

// The active bodies of a small system as its step works on them
// (step_one_core.cpp), the records left alone until the step is known to
// be good: body i's state, pull and move in work[i][i], its pair term with
// body m in work[i][m] (with m's -G m, kept from step to step).
struct SmallSystem {
    static constexpr std::int32_t most = 8;
    std::int32_t index[most];
    x87::Work work[most][most];
};

// The engine: for the pipelined kernel, the active bodies in index order
// (gathered again when one switches off) as the pair terms read them, two
// rows of pair terms, and for several threads the lanes and their threads;
// for small systems the records as the step found them.
class StepEngine::Impl {
public:
    Impl(SystemState& s, StepKernel kernel, std::int32_t threads);
    ~Impl();

    Outcome step(StepHook& hook, const std::atomic<bool>* stop);

    std::int32_t threads() const { return threads_; }

private:
    using Term = pass::Term;
    using Source = pass::Source;

    // Shared by every strategy (step_engine.cpp).
    void gather();
    // Active body a now stands at p. The padding entries copy active body
    // 0, so they follow it.
    void moved_to(std::size_t a, const Vec3& p)
    {
        src_[a].x = p.x;
        src_[a].y = p.y;
        src_[a].z = p.z;
        if (a == 0)
            for (std::size_t pad = index_.size(); pad < index_.size() + pass::pass_padding; ++pad)
                src_[pad] = src_[0];
    }
    bool stop_seen(const std::atomic<bool>* stop) const
    {
        return stop && stop->load(std::memory_order_relaxed);
    }
    Outcome per_body(std::int32_t from, const std::atomic<bool>* stop, StepHook& hook);

    // The dispatcher between the threads and one core (step_engine.cpp).
    Outcome faster_of_both(StepHook& hook, const std::atomic<bool>* stop);
    Outcome on_threads(StepHook& hook, const std::atomic<bool>* stop);
    Outcome one_core(StepHook& hook, const std::atomic<bool>* stop);

    // One core (step_one_core.cpp). Small systems take small_step: at most
    // this many bodies.
    static constexpr std::int32_t small_system = SmallSystem::most;
    Outcome small_step(StepHook& hook, const std::atomic<bool>* stop);
    Outcome pair(StepHook& hook, const std::atomic<bool>* stop);
    bool fill_row(std::size_t a, Term* row);
    Outcome pipelined(StepHook& hook, const std::atomic<bool>* stop);
    x87::Work* pass_pixel(StepHook& hook, std::size_t a);
    void show(StepHook& hook, std::size_t a);
    // Where nothing is drawn, a body here needs no pixel: none can fault.
    bool unseen(const Vec3& p) const { return inside(p.x, p.y, p.z, unseen_); }

    // The wavefront on several threads (step_wavefront.cpp). Active body a
    // belongs to thread a % T (thread 0 is the caller); a lane is a thread's
    // row of pair terms.
    struct Lane {
        std::vector<Term> row;
    };

    // How each active body left this step, written by its lane before it
    // hands on: moved (and still active, or switched off by the light-speed
    // test), or the step halted there: stopped before it moved, faulted
    // while it moved, or faulted placing its pixel after it moved.
    enum Status : std::uint8_t { moved_on, switched_off, stopped, faulted, faulted_placing };

    void start_threads();
    void stop_threads();
    void worker(std::int32_t t);
    void lane_bodies(std::int32_t t);
    bool lane_body(std::int32_t t, std::size_t a);
    Outcome wavefront(StepHook& hook, const std::atomic<bool>* stop);

    // Shared by every strategy.
    SystemState& s_;
    StepKernel kernel_;
    std::int32_t threads_;
    std::vector<std::int32_t> index_;
    std::vector<Source> src_;
    // The arrays of the active bodies are behind the records.
    bool arrays_stale_ = false;
    // Where the hook draws nothing, the region of its view in which no
    // pixel can fault; else empty. Known from the first step on.
    SafeRegion unseen_;
    bool unseen_ready_ = false;

    // The dispatcher's timing.
    std::uint64_t steps_done_ = 0;
    double threads_seconds_ = 0, single_seconds_ = HUGE_VAL;
    // One core's time since the threads were last timed (its steps counted
    // at its last timing), and the threads' time until one core was first.
    double single_since_ = 0, startup_seconds_ = 0;

    // One core.
    std::vector<Term> row_a_, row_b_;
    std::unique_ptr<PairStepper> pair_;
    // The pixel that one core's pass places, and the view it places it by
    // (with the step's dt and light limit, which the small step reads too).
    x87::Work pass_work_;
    x87::Constants pass_view_{};
    bool pass_view_ready_ = false;
    bool pass_turn_c_ = true;
    // The small step's bodies, whose -G m are those of the small_count_
    // masses small_mass_ (0: none yet), made again only when one changes.
    SmallSystem small_;
    double small_mass_[small_system];
    std::int32_t small_count_ = 0;
    // Two bodies, which the two-body piece can take; stepped one core's way.
    bool pair_takes_ = false;
    bool two_bodies_ = false;

    // The threads and what they share; made once, when the engine is.
    std::vector<std::thread> workers_;
    std::vector<Lane> lanes_;
    std::vector<Status> status_;
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<std::uint32_t> finished_{0};
    std::atomic<std::uint32_t> done_{0};
    std::atomic<bool> quit_{false};
    std::uint32_t step_base_ = 0;
    // Waits spin: every thread has a core of its own. Between steps only
    // while the threads are the faster way: else the next step is likely on
    // one core, and a spinning worker would only take time from it.
    bool spin_ = false;
    std::atomic<bool> linger_{true};
    StepHook* hook_ = nullptr;
    const std::atomic<bool>* stop_ = nullptr;
    std::exception_ptr error_;
};

} // namespace vx
