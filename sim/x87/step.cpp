#include "sim/step.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/physics_formulas.h"
#include "sim/x87/pair_step.h"
#include "sim/x87/pair_terms.h"
#include "sim/x87/layout.h"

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

// The plain transcription: each active body's pull and step with no checks.
void plain_step(TBody* bodies, std::int32_t n, double dt, StepHook& hook)
{
    for (std::int32_t j = 0; j < n; ++j) {
        TBody& b = bodies[j];
        if (!b.active)
            continue;
        fp::Watched f;
        b.acc = {0, 0, 0};
        formulas::sum_pulls(f, b, bodies, n, b.acc);
        formulas::step(f, b, dt, b);
        hook.moved(b, j);
    }
}

// The cores this process may run on (its affinity mask, as taskset or a
// container sets it), at least 1.
std::int32_t usable_cores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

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

// The engine: for the pipelined kernel, the active bodies in index order
// (gathered again when one switches off) as the pair terms read them, two
// rows of pair terms, and for several threads the lanes and their threads;
// for small systems the records as the step found them.
class StepEngine::Impl {
public:
    Impl(SystemState& s, StepKernel kernel, std::int32_t threads)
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
            if (s.body_count <= small_system)
                saved_.resize(n);
            pair_takes_ = s.body_count == 2 && PairStepper::takes(s.dt);
            two_bodies_ = threads_ == 1 && pair_takes_;
        } else {
            threads_ = 1;
        }
    }

    ~Impl()
    {
        if (workers_.empty())
            return;
        quit_.store(true, std::memory_order_relaxed);
        publish(generation_, generation_.load(std::memory_order_relaxed) + 1);
        for (std::thread& t : workers_)
            t.join();
    }

    Outcome step(StepHook& hook, const std::atomic<bool>* stop)
    {
        // Two active bodies on one core, the commonest run, first.
        if (two_bodies_ && s_.bodies[0].active && s_.bodies[1].active)
            return pair(hook, stop);
        TBody* const bodies = s_.bodies.data();
        const std::int32_t n = s_.body_count;
        switch (kernel_) {
        case StepKernel::plain:
            plain_step(bodies, n, s_.dt, hook);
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

    std::int32_t threads() const { return threads_; }

private:
    // The active bodies' indices, positions and masses, from the records.
    void gather()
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

    // The padding entries copy active body 0, so they follow it.
    void moved_to(std::size_t a, const Vec3& p)
    {
        src_[a].x = p.x;
        src_[a].y = p.y;
        src_[a].z = p.z;
        if (a == 0)
            for (std::size_t pad = index_.size(); pad < index_.size() + pass_padding; ++pad)
                src_[pad] = src_[0];
    }

    bool stop_seen(const std::atomic<bool>* stop) const
    {
        return stop && stop->load(std::memory_order_relaxed);
    }

    // Bodies from index `from` on, one after the other on the records.
    Outcome per_body(std::int32_t from, const std::atomic<bool>* stop, StepHook& hook)
    {
        TBody* const bodies = s_.bodies.data();
        const std::int32_t n = s_.body_count;
        Outcome out;
        for (std::int32_t j = from; j < n; ++j) {
            TBody& b = bodies[j];
            if (!b.active)
                continue;
            if (stop_seen(stop))
                return {false, out.bodies_moved};
            if (kernel_ == StepKernel::checked) {
                compute_acceleration_checked(b, bodies, n);
                advance_checked(b, s_.dt);
            } else {
                compute_acceleration(b, bodies, n);
                advance(b, s_.dt);
            }
            hook.moved(b, j);
            ++out.bodies_moved;
        }
        return out;
    }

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
    static constexpr std::uint64_t timing_period = 64;
    static constexpr std::uint64_t startup_steps = 4;
    static constexpr double startup_budget = 0.01;
    static constexpr double slow_pair_seconds = 40e-9;
    static constexpr double retry_factor = 20;

    Outcome faster_of_both(StepHook& hook, const std::atomic<bool>* stop)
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
    Outcome on_threads(StepHook& hook, const std::atomic<bool>* stop)
    {
        if (arrays_stale_) {
            gather();
            arrays_stale_ = false;
        }
        pair_.reset();
        return wavefront(hook, stop);
    }

    // The step on one core, as the engine of one thread takes it.
    Outcome one_core(StepHook& hook, const std::atomic<bool>* stop)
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

    // Small systems: the whole step unchecked, straight on the records,
    // then the pixels of the bodies that moved in one pass over them all
    // (their projections run side by side, not each in front of the next
    // body's pull) and the lines. When anything came out non-finite (or a
    // pixel would fault) the step is undone and done again body by body
    // with every check, which faults where the checked arithmetic faults
    // and draws as it goes.
    static constexpr std::int32_t small_system = 8;

    Outcome small_step(StepHook& hook, const std::atomic<bool>* stop)
    {
        TBody* const bodies = s_.bodies.data();
        const std::int32_t n = s_.body_count;
        if (n <= 0)
            return {};
        std::copy(bodies, bodies + n, saved_.begin());
        bool bad = false;
        Outcome out;
        for (std::int32_t j = 0; j < n; ++j) {
            TBody& b = bodies[j];
            if (!b.active)
                continue;
            if (stop_seen(stop)) {
                out.whole = false;
                break;
            }
            double ax = 0, ay = 0, az = 0;
            for (std::int32_t m = 0; m < n; ++m) {
                const TBody& o = bodies[m];
                if (!o.active)
                    continue;
                Source src;
                src.x = o.pos.x;
                src.y = o.pos.y;
                src.z = o.pos.z;
                src.neg_gm = neg_gm_of(o.mass);
                Term t;
                bad |= !pair_term(b.pos.x, b.pos.y, b.pos.z, src, t);
                add_pull(t, ax, ay, az);
            }
            bad |= !finite(ax) || !finite(ay) || !finite(az);
            b.acc = {ax, ay, az};
            fp::Watched watched;
            formulas::step(watched, b, s_.dt, b);
            bad |= watched.non_finite;
            moved_pos_[out.bodies_moved] = b.pos;
            moved_[out.bodies_moved++] = j;
        }
        if (!bad && out.bodies_moved > 0) {
            const PixelView& v = hook.pixel_view();
            bad = !pixels_unchecked(moved_pos_, static_cast<std::size_t>(out.bodies_moved), v.rot,
                                    v.xs, v.ys, v.map, moved_px_, moved_py_);
        }
        if (__builtin_expect(bad, 0)) {
            std::copy(saved_.begin(), saved_.end(), bodies);
            return per_body(0, stop, hook);
        }
        for (std::int32_t k = 0; k < out.bodies_moved; ++k)
            hook.draw_at(moved_[k], moved_px_[k], moved_py_[k]);
        return out;
    }

    // Two active bodies: the step and both pixels in one piece. Nothing is
    // drawn before both have moved, so one read of the stop before the step
    // is as good as one before each body. The hook's view is the same for
    // every step of a run.
    Outcome pair(StepHook& hook, const std::atomic<bool>* stop)
    {
        TBody* const bodies = s_.bodies.data();
        if (stop_seen(stop))
            return {false, 0};
        if (!pair_)
            pair_ = std::make_unique<PairStepper>(hook.pixel_view(), s_.dt, bodies[0].mass,
                                                  bodies[1].mass);
        std::int32_t px[2], py[2];
        if (__builtin_expect(!pair_->step(bodies[0], bodies[1], px, py), 0))
            return per_body(0, nullptr, hook);
        hook.draw_first_two(px, py);
        return {true, 2};
    }

    // Pair terms of active body a with every active body, into row.
    bool fill_row(std::size_t a, Term* row)
    {
        const Source& me = src_[a];
        return staged_range(me.x, me.y, me.z, src_.data(), 0, index_.size(), row);
    }

    // One core: each body's sums in one pass with the next body's pair terms.
    // A body's pixel is placed, and its line drawn, once the next body's
    // pass is under way, so that the projection's chain overlaps the pass
    // instead of holding it up; nothing of the next body that can fault or
    // be seen comes before it.
    Outcome pipelined(StepHook& hook, const std::atomic<bool>* stop)
    {
        const std::size_t na = index_.size();
        if (na == 0)
            return {};
        if (stop_seen(stop))
            return {false, 0};
        TBody* const bodies = s_.bodies.data();
        const std::int32_t n = s_.body_count;
        Term* cur = row_a_.data();
        Term* next = row_b_.data();
        bool cur_ok = fill_row(0, cur);
        for (std::size_t a = 0; a < na; ++a) {
            TBody& b = bodies[index_[a]];
            // The pair with the body just moved, from where it stands now.
            const Source& me = src_[a];
            if (a > 0)
                cur_ok &= pair_term(me.x, me.y, me.z, src_[a - 1], cur[a - 1]);
            double ax = 0, ay = 0, az = 0;
            bool next_ok = true;
            // The body before places its pixel in this body's pass.
            x87::Work* const pixel =
                a > 0 && a + 1 < na && na > pass_pixel_pieces ? pass_pixel(hook, a - 1) : nullptr;
            std::uint8_t pixel_bad = 0;
            if (__builtin_expect(cur_ok, 1)) {
                if (a + 1 < na) {
                    // This body's sums, and the next body's pair terms.
                    const Source& after = src_[a + 1];
                    next_ok = fused_pass(after.x, after.y, after.z, src_.data(), na, next, cur,
                                         ax, ay, az, pixel, &pass_view_, pass_turn_c_, pixel_bad);
                } else {
                    for (std::size_t m = 0; m < na; ++m)
                        add_pull(cur[m], ax, ay, az);
                }
            }
            if (a > 0) {
                const std::int32_t j = index_[a - 1];
                if (pixel && cur_ok && pixel_bad == 0)
                    hook.draw_at(j, static_cast<std::int32_t>(pixel->px),
                                 static_cast<std::int32_t>(pixel->py));
                else if (pixel && cur_ok)
                    hook.moved(bodies[j], j);
                else
                    show(hook, a - 1);
                if (stop_seen(stop))
                    return {false, static_cast<std::int32_t>(a)};
            }
            if (__builtin_expect(!cur_ok || !finite(ax) || !finite(ay) || !finite(az), 0)) {
                // Faults where the checked arithmetic faults.
                compute_acceleration_checked(b, bodies, n);
                ax = b.acc.x;
                ay = b.acc.y;
                az = b.acc.z;
                if (a + 1 < na)
                    next_ok = fill_row(a + 1, next);
            }
            b.acc = {ax, ay, az};
            advance(b, s_.dt);
            moved_to(a, b.pos);
            if (__builtin_expect(!b.active, 0)) {
                // Switched off: it no longer pulls. The rest of this step
                // goes body by body; the arrays are made anew after it.
                show(hook, a);
                const Outcome rest = per_body(index_[a] + 1, stop, hook);
                gather();
                return {rest.whole, static_cast<std::int32_t>(a) + 1 + rest.bodies_moved};
            }
            std::swap(cur, next);
            cur_ok = next_ok;
        }
        show(hook, na - 1);
        return {true, static_cast<std::int32_t>(na)};
    }

    // The work in which the next pass places active body a's pixel: its
    // position, and the hook's view the first time; none on a processor
    // that cannot truncate the x87 way.
    x87::Work* pass_pixel(StepHook& hook, std::size_t a)
    {
        if (!x87::can_truncate())
            return nullptr;
        if (!pass_view_ready_) {
            pass_turn_c_ = x87::fill(pass_view_, hook.pixel_view(), s_.dt);
            pass_view_ready_ = true;
        }
        const Vec3& p = s_.bodies[index_[a]].pos;
        pass_work_.nx = p.x;
        pass_work_.ny = p.y;
        pass_work_.nz = p.z;
        return &pass_work_;
    }

    // Active body a has moved: its pixel and line, the careful way where
    // the pixel may fault.
    void show(StepHook& hook, std::size_t a)
    {
        const std::int32_t j = index_[a];
        TBody& b = s_.bodies[j];
        if (__builtin_expect(hook.place_unchecked(b, j), 1))
            hook.draw(j);
        else
            hook.moved(b, j);
    }

    // The step on several threads, as a wavefront. Active body a belongs to
    // thread a % T (thread 0 is the caller). A body's pair terms with the
    // bodies that have already moved in this step and with those that move
    // after it are formed first; then it waits for the bodies just before
    // it, one by one, takes their terms from where they now stand and sums
    // everything in index order. When it has moved and placed its pixel it
    // hands on by raising `done_`, which counts the bodies finished in order.
    struct Lane {
        std::vector<Term> row;
    };

    // How each active body left this step, written by its lane before it
    // hands on: moved (and still active, or switched off by the light-speed
    // test), or the step halted there: stopped before it moved, faulted
    // while it moved, or faulted placing its pixel after it moved.
    enum Status : std::uint8_t { moved_on, switched_off, stopped, faulted, faulted_placing };

    void start_threads()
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

    void worker(std::int32_t t)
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
    void lane_bodies(std::int32_t t)
    {
        const std::size_t na = index_.size();
        const std::size_t lanes = static_cast<std::size_t>(threads_);
        for (std::size_t a = static_cast<std::size_t>(t); a < na; a += lanes)
            if (!lane_body(t, a))
                return;
    }

    // Active body a on lane t; false when the step halts at or before it.
    bool lane_body(std::int32_t t, std::size_t a)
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
        bool ok = staged_range(x, y, z, src, 0, ready, row);
        ok &= staged_range(x, y, z, src, a, na, row);

        double ax = 0, ay = 0, az = 0;
        for (std::size_t m = 0; m < ready; ++m)
            if (status_[m] == moved_on)
                add_pull(row[m], ax, ay, az);
        for (std::size_t m = ready; m < a; ++m) {
            wait_until(done_, step_base_ + static_cast<std::uint32_t>(m) + 1, spin_);
            if (status_[m] >= stopped)
                return false;
            if (status_[m] == switched_off)
                continue;
            ok &= pair_term(x, y, z, src[m], row[m]);
            add_pull(row[m], ax, ay, az);
        }
        const std::uint32_t mine = step_base_ + static_cast<std::uint32_t>(a) + 1;
        if (stop_ && stop_->load(std::memory_order_relaxed)) {
            status_[a] = stopped;
            publish(done_, mine);
            return false;
        }
        for (std::size_t m = a; m < na; ++m)
            add_pull(row[m], ax, ay, az);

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

    Outcome wavefront(StepHook& hook, const std::atomic<bool>* stop)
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

    SystemState& s_;
    StepKernel kernel_;
    std::int32_t threads_;
    std::uint64_t steps_done_ = 0;
    double threads_seconds_ = 0, single_seconds_ = HUGE_VAL;
    // One core's time since the threads were last timed (its steps counted
    // at its last timing), and the threads' time until one core was first.
    double single_since_ = 0, startup_seconds_ = 0;
    std::vector<std::int32_t> index_;
    std::vector<Source> src_;
    std::vector<Term> row_a_, row_b_;
    // The records at the start of a small system's step, and the bodies it
    // moved: their indices, new positions and new pixels.
    std::vector<TBody> saved_;
    std::int32_t moved_[small_system] = {};
    Vec3 moved_pos_[small_system];
    std::int32_t moved_px_[small_system] = {}, moved_py_[small_system] = {};
    std::unique_ptr<PairStepper> pair_;
    // The pixel that one core's pass places, and the view it places it by.
    x87::Work pass_work_;
    x87::Constants pass_view_{};
    bool pass_view_ready_ = false;
    bool pass_turn_c_ = true;
    // Two bodies, which the two-body piece can take; stepped one core's way.
    bool pair_takes_ = false;
    bool two_bodies_ = false;
    // The arrays of the active bodies are behind the records.
    bool arrays_stale_ = false;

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

StepEngine::StepEngine(SystemState& s, StepKernel kernel, std::int32_t threads)
    : impl_(std::make_unique<Impl>(s, kernel, threads))
{
}

StepEngine::~StepEngine() = default;

StepEngine::Outcome StepEngine::step(StepHook& hook, const std::atomic<bool>* stop)
{
    return impl_->step(hook, stop);
}

std::int32_t StepEngine::threads() const { return impl_->threads(); }

} // namespace vx
