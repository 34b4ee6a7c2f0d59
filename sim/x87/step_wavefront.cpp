// SPDX-License-Identifier: MIT
// The step on several threads, as a wavefront. Active body a belongs to
// thread a % T (thread 0 is the caller). A body's pair terms with the
// bodies that have already moved in this step and with those that move
// after it are formed first; then it waits for the bodies just before it,
// one by one, takes their terms from where they now stand and sums
// everything in index order. When it has moved and placed its pixel it
// hands on by raising `done_`, which counts the bodies finished in order.
#include "sim/x87/step_engine.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>

#include "sim/physics.h"
#include "sim/x87/sum_link.h"

namespace vx {

namespace {

using namespace pass;
using x87::finite;

// True when a - b >= 0 on a counter that wraps around.
inline bool reached(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) >= 0;
}

inline void pause() { __builtin_ia32_pause(); }

// A wait's spin: some 10000 pauses (30 ns each on the machines measured,
// so about 0.3 ms), yielding every 512, which lets the thread waited for
// run where it shares this core after all (a machine busy with other
// work); then the futex behind std::atomic::wait. A hand-off through the
// futex costs tens of microseconds on a busy machine, more than a large
// system's body takes, hence the spin first, where it pays.
constexpr int spin_pauses = 10000;
constexpr int yield_every = 512;

// Waits until v has reached target: with `spin` the spin, then the futex.
void wait_until(const std::atomic<std::uint32_t>& v, std::uint32_t target, bool spin)
{
    if (spin)
        for (int i = 1; i <= spin_pauses; ++i) {
            if (reached(v.load(std::memory_order_acquire), target))
                return;
            pause();
            if (i % yield_every == 0)
                std::this_thread::yield();
        }
    for (;;) {
        const std::uint32_t seen = v.load(std::memory_order_acquire);
        if (reached(seen, target))
            return;
        v.wait(seen, std::memory_order_acquire);
    }
}

void publish(std::atomic<std::uint32_t>& v, std::uint32_t value)
{
    v.store(value, std::memory_order_release);
    v.notify_all();
}

} // namespace

// The lanes' rows and the worker threads, 1 to T - 1.
void StepEngine::Impl::start_threads()
{
    const std::size_t n = src_.size();
    lanes_.resize(static_cast<std::size_t>(threads_));
    for (Lane& l : lanes_)
        l.row.resize(n);
    status_.resize(n);
    spin_ = threads_ <= usable_cores();
    for (std::int32_t t = 1; t < threads_; ++t)
        workers_.emplace_back([this, t] { worker(t); });
}

// Ends and joins the worker threads, when there are any.
void StepEngine::Impl::stop_threads()
{
    if (workers_.empty())
        return;
    quit_.store(true, std::memory_order_relaxed);
    publish(generation_, generation_.load(std::memory_order_relaxed) + 1);
    for (std::thread& t : workers_)
        t.join();
}

// Worker thread t: lane t's bodies in every step, until told to quit.
void StepEngine::Impl::worker(std::int32_t t)
{
    std::uint32_t seen = 0;
    for (;;) {
        wait_until(generation_, seen + 1, spin_ && linger_.load(std::memory_order_relaxed));
        if (quit_.load(std::memory_order_relaxed))
            return;
        seen = generation_.load(std::memory_order_acquire);
        lane_bodies(t);
        finished_.fetch_add(1, std::memory_order_release);
        finished_.notify_all();
    }
}

// The bodies of lane t in this step, until the last or a halt.
void StepEngine::Impl::lane_bodies(std::int32_t t)
{
    const std::size_t na = index_.size();
    const std::size_t lanes = static_cast<std::size_t>(threads_);
    for (std::size_t a = static_cast<std::size_t>(t); a < na; a += lanes)
        if (!lane_body(t, a))
            return;
}

// Active body a on lane t; false when the step halts at or before it.
bool StepEngine::Impl::lane_body(std::int32_t t, std::size_t a)
{
    const std::size_t na = index_.size();
    const std::size_t lanes = static_cast<std::size_t>(threads_);
    Lane& lane = lanes_[static_cast<std::size_t>(t)];
    Term* const row = lane.row.data();
    const Source* const src = src_.data();
    // Bodies below `ready` have moved (this lane saw its own last body
    // finish, after all before it); a and those after it have not.
    const std::size_t ready = a >= lanes ? a - lanes + 1 : 0;
    const double x = src[a].x, y = src[a].y, z = src[a].z;
    double ax = 0, ay = 0, az = 0;
    bool ok = true;
    // The moved bodies' terms, formed and summed as they go in one pass
    // where they all still pull, save the last pass_padding (the pass forms
    // that many beyond its range, and the bodies after them are moving);
    // else a run of those still active at a time.
    const std::size_t in_pass = ready > pass_padding ? ready - pass_padding : 0;
    const bool all_on =
        std::all_of(status_.begin(), status_.begin() + static_cast<std::ptrdiff_t>(ready),
                    [](Status st) { return st == moved_on; });
    if (all_on && in_pass > 0) {
        ok = summed_pass(x, y, z, src, in_pass, row, ax, ay, az);
        ok &= staged_range(x, y, z, src, in_pass, ready, row);
        sum_terms(row + in_pass, ready - in_pass, ax, ay, az);
    } else {
        ok = staged_range(x, y, z, src, 0, ready, row);
        for (std::size_t m = 0; m < ready;) {
            std::size_t end = m;
            while (end < ready && status_[end] == moved_on)
                ++end;
            sum_terms(row + m, end - m, ax, ay, az);
            m = end + 1;
        }
    }
    // The terms of this body and those after it, which stand still until
    // it has moved, by the same pass (its sums of them are not used; the
    // padding it forms past them is); summed once the bodies before it are.
    double unused[3] = {0, 0, 0};
    ok &= summed_pass(x, y, z, src + a, na - a, row + a, unused[0], unused[1], unused[2]);
    for (std::size_t m = ready; m < a; ++m) {
        wait_until(done_, step_base_ + static_cast<std::uint32_t>(m) + 1, spin_);
        if (status_[m] >= stopped)
            return false;
        if (status_[m] == switched_off)
            continue;
        ok &= pair_term(x, y, z, src[m], row[m]);
        sum_terms(row + m, 1, ax, ay, az);
    }
    const std::uint32_t mine = step_base_ + static_cast<std::uint32_t>(a) + 1;
    if (stop_ && stop_->load(std::memory_order_relaxed)) {
        status_[a] = stopped;
        publish(done_, mine);
        return false;
    }
    sum_terms(row + a, na - a, ax, ay, az);

    TBody* const bodies = s_.bodies.data();
    TBody& b = bodies[index_[a]];
    Status failure = faulted;
    try {
        if (__builtin_expect(!ok || !finite(ax) || !finite(ay) || !finite(az), 0))
            compute_acceleration_checked(b, bodies, s_.body_count);
        else
            b.acc = {ax, ay, az};
        advance(b, s_.dt);
        src_[a].x = b.pos.x;
        src_[a].y = b.pos.y;
        src_[a].z = b.pos.z;
        failure = faulted_placing;
        hook_->place(b, index_[a]);
    } catch (...) {
        error_ = std::current_exception();
        status_[a] = failure;
        publish(done_, mine);
        return false;
    }
    status_[a] = b.active ? moved_on : switched_off;
    publish(done_, mine);
    return true;
}

// One step on every lane, this thread taking lane 0; then the lines, in
// index order, and the fault or stop where the step halted.
StepEngine::Outcome StepEngine::Impl::wavefront(StepHook& hook, const std::atomic<bool>* stop)
{
    const std::size_t na = index_.size();
    if (na == 0)
        return {};
    hook_ = &hook;
    stop_ = stop;
    error_ = nullptr;
    step_base_ = done_.load(std::memory_order_relaxed);
    const std::uint32_t finished_before = finished_.load(std::memory_order_relaxed);
    publish(generation_, generation_.load(std::memory_order_relaxed) + 1);
    lane_bodies(0);
    wait_until(finished_, finished_before + static_cast<std::uint32_t>(threads_ - 1), spin_);
    // Every lane has stopped: done_ counts the bodies that finished
    // (moved, or halted the step), in order.
    const std::size_t finished = done_.load(std::memory_order_acquire) - step_base_;
    done_.store(step_base_ + static_cast<std::uint32_t>(na), std::memory_order_relaxed);
    Outcome out;
    bool any_off = false;
    for (std::size_t a = 0; a < finished; ++a) {
        switch (status_[a]) {
            case moved_on:
            case switched_off:
                hook.draw(index_[a]);
                ++out.bodies_moved;
                any_off |= status_[a] == switched_off;
                continue;
            case faulted_placing:
                hook.placing_failed(index_[a]);
                [[fallthrough]];
            case faulted:
                std::rethrow_exception(error_);
            case stopped:
                break;
        }
        return {false, out.bodies_moved};
    }
    if (any_off)
        gather();
    return out;
}

} // namespace vx
