// SPDX-License-Identifier: MIT
// The step engine of the x87 build: the kernel asked for, and for the
// pipelined kernel on several threads, the threads or one core, whichever
// was found faster by timing both now and then; and the arrays of the
// active bodies, and the body-by-body step, that every way falls back on.
#include "sim/x87/step_engine.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <new>
#include <thread>

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/step_body_by_body.h"

namespace vx {

namespace {

using namespace pass;

// A step on the threads or on one core, whichever the last timing of
// both found faster (the threads by a tenth at least: a busy machine's
// timings scatter), for the default thread count and a chosen one alike.
// Of every 64 steps the first times the threads and the 33rd one core.
// Until one core has been timed the threads go on, at least for
// startup_steps, so that a short run of a large system pays for no step
// on one core, and at most until they have taken startup_budget in all;
// then sooner where a step on them took over slow_pair_seconds a pair
// term, four times one core's anywhere measured (a busy machine).
// Once the threads have lost, they are timed again only when one core
// has run for retry_factor times their step since: threads far slower
// than one core (a few bodies on many threads, a machine busy with other
// work) then cost about a twentieth more.
constexpr std::uint64_t timing_period = 64;
constexpr std::uint64_t startup_steps = 4;
constexpr double startup_budget = 0.01;
constexpr double slow_pair_seconds = 40e-9;
constexpr double retry_factor = 20;

} // namespace

std::int32_t usable_cores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// Below this many bodies the default takes one core, and two threads
// below the second size.
constexpr std::int32_t threads_pay_from = 800;
constexpr std::int32_t two_threads_pay_from = 2500;

std::int32_t default_step_threads(std::int32_t n)
{
    // Measured on a 15-core machine: below about 800 bodies the hand-offs
    // between threads cost more than the threads gain; from there eight
    // threads are best; two pay only from about 2500, if at all.
    const std::int32_t cores = usable_cores();
    std::int32_t wanted = n >= threads_pay_from ? 8 : 1;
    if (wanted > cores)
        wanted = cores;
    if (wanted == 2 && n < two_threads_pay_from)
        wanted = 1;
    return wanted < 1 ? 1 : wanted;
}

StepEngine::Impl::Impl(SystemState& s, StepKernel kernel, std::int32_t threads)
    : s_(s), kernel_(kernel), threads_(threads > 0 ? threads : default_step_threads(s.body_count))
{
    const std::size_t n = s.body_count > 0 ? static_cast<std::size_t>(s.body_count) : 0;
    if (kernel == StepKernel::pipelined) {
        try {
            index_.reserve(n);
            src_.resize(n + pass_padding);
            row_a_.resize(n + pass_padding);
            row_b_.resize(n + pass_padding);
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryError();
        }
        gather();
        if (threads_ > 1)
            start_threads();
        pair_takes_ = s.body_count == 2 && PairStepper::takes(s.dt);
        two_bodies_ = threads_ == 1 && pair_takes_;
    } else {
        threads_ = 1;
    }
}

StepEngine::Impl::~Impl() { stop_threads(); }

StepEngine::Outcome StepEngine::Impl::step(StepHook& hook, const std::atomic<bool>* stop)
{
    if (!unseen_ready_) {
        if (!hook.wants_lines())
            unseen_ = safe_region(hook.pixel_view());
        unseen_ready_ = true;
    }
    // Two active bodies on one core, the commonest run, first.
    if (two_bodies_ && s_.bodies[0].active && s_.bodies[1].active)
        return pair(hook, stop);
    switch (kernel_) {
        case StepKernel::plain:
            plain_step(s_, hook);
            return {};
        case StepKernel::checked:
        case StepKernel::per_body:
            return per_body(0, stop, hook);
        case StepKernel::pipelined:
            break;
    }
    if (threads_ > 1)
        return faster_of_both(hook, stop);
    if (s_.body_count <= small_system)
        return small_step(hook, stop);
    return pipelined(hook, stop);
}

// The active bodies' indices, positions and masses, from the records.
void StepEngine::Impl::gather()
{
    index_.clear();
    const TBody* const bodies = s_.bodies.data();
    for (std::int32_t i = 0; i < s_.body_count; ++i)
        if (bodies[i].active) {
            Source& o = src_[index_.size()];
            index_.push_back(i);
            o.x = bodies[i].pos.x;
            o.y = bodies[i].pos.y;
            o.z = bodies[i].pos.z;
            o.mass = bodies[i].mass;
            o.neg_gm = neg_gm_of(bodies[i].mass);
        }
    if (!index_.empty())
        for (std::size_t pad = index_.size(); pad < index_.size() + pass_padding; ++pad)
            src_[pad] = src_[0];
}

// Bodies from index `from` on, one after the other on the records.
StepEngine::Outcome StepEngine::Impl::per_body(std::int32_t from, const std::atomic<bool>* stop,
                                               StepHook& hook)
{
    return step_body_by_body(s_, from, kernel_ == StepKernel::checked, hook, stop);
}

// The threads or one core, timed as told at timing_period above.
StepEngine::Outcome StepEngine::Impl::faster_of_both(StepHook& hook, const std::atomic<bool>* stop)
{
    using clock = std::chrono::steady_clock;
    const std::uint64_t phase = steps_done_++ % timing_period;
    const bool threads_faster = threads_seconds_ < 0.9 * single_seconds_;
    bool timed = true;
    bool threads = threads_faster;
    if (single_seconds_ == HUGE_VAL) {
        const double pairs = static_cast<double>(index_.size() * index_.size());
        threads = phase != timing_period / 2 &&
                  !(startup_seconds_ > startup_budget &&
                    (phase >= startup_steps || threads_seconds_ > slow_pair_seconds * pairs));
    } else if (phase == 0 && (threads_faster || single_since_ >= retry_factor * threads_seconds_))
        threads = true;
    else if (phase == timing_period / 2)
        threads = false;
    else
        timed = false;
    linger_.store(threads_faster, std::memory_order_relaxed);
    if (!timed) {
        if (threads)
            return on_threads(hook, stop);
        single_since_ += single_seconds_;
        return one_core(hook, stop);
    }
    const clock::time_point start = clock::now();
    const Outcome out = threads ? on_threads(hook, stop) : one_core(hook, stop);
    const double seconds = std::chrono::duration<double>(clock::now() - start).count();
    if (threads) {
        threads_seconds_ = seconds;
        startup_seconds_ += seconds;
        single_since_ = 0;
    } else {
        single_seconds_ = seconds;
        single_since_ += seconds;
    }
    return out;
}

// The step on the threads, from arrays brought up to date where the one
// core's way for small systems has stepped the records alone; the
// two-body piece starts afresh after it.
StepEngine::Outcome StepEngine::Impl::on_threads(StepHook& hook, const std::atomic<bool>* stop)
{
    if (arrays_stale_) {
        gather();
        arrays_stale_ = false;
    }
    pair_.reset();
    return wavefront(hook, stop);
}

// The step on one core, as the engine of one thread takes it.
StepEngine::Outcome StepEngine::Impl::one_core(StepHook& hook, const std::atomic<bool>* stop)
{
    if (pair_takes_ && s_.bodies[0].active && s_.bodies[1].active) {
        arrays_stale_ = true;
        return pair(hook, stop);
    }
    if (s_.body_count <= small_system) {
        arrays_stale_ = true;
        return small_step(hook, stop);
    }
    return pipelined(hook, stop);
}

StepEngine::StepEngine(SystemState& s, StepKernel kernel, std::int32_t threads)
    : impl_(std::make_unique<Impl>(s, kernel, threads))
{}

StepEngine::~StepEngine() = default;

StepEngine::Outcome StepEngine::step(StepHook& hook, const std::atomic<bool>* stop)
{
    return impl_->step(hook, stop);
}

std::int32_t StepEngine::threads() const { return impl_->threads(); }

} // namespace vx
