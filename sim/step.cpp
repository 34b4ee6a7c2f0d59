#include "sim/step.h"

#include <bit>
#include <condition_variable>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/physics_formulas.h"

namespace vx {

namespace {

constexpr std::uint64_t exponent_mask = 0x7FF0000000000000u;

// The extended square root of a double: the x87 instruction itself, with
// no library call for negative arguments (r2 is never negative).
inline ext root(double v)
{
    ext x = v;
    __asm__("fsqrt" : "+t"(x));
    return x;
}

// The pair quantities of one body with another, unchecked: d (rounded per
// component) and k, the pull per metre of d. Written as compute_acceleration
// computes them, operation for operation.
struct Pair {
    double dx, dy, dz, k;
};

// Fills p for the body at (x, y, z) and the other at (ox, oy, oz) of mass m.
// False when r3 came out non-finite: the checked pass must redo the body. A
// zero r3 (the body itself, a body at the same place) gives k = 0.
inline bool pair_term(double x, double y, double z, double ox, double oy, double oz, double m,
                      Pair& p)
{
    const double dx = static_cast<double>(static_cast<ext>(x) - ox);
    const double dy = static_cast<double>(static_cast<ext>(y) - oy);
    const double dz = static_cast<double>(static_cast<ext>(z) - oz);
    const ext dx2 = static_cast<ext>(dx) * dx;
    const ext dy2 = static_cast<ext>(dy) * dy;
    const ext dz2 = static_cast<ext>(dz) * dz;
    const double r2 = static_cast<double>((dx2 + dy2) + dz2);
    const ext r = root(r2);
    const double r3 = static_cast<double>(r * r2);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(r3);
    const ext neg_gm = static_cast<ext>(neg_gravity) * m;
    // With r3 = 0 the quotient is an infinity nobody uses (faults are
    // masked in the processor; the program's faults are raised by code).
    const double q = static_cast<double>(neg_gm / r3);
    p.dx = dx;
    p.dy = dy;
    p.dz = dz;
    p.k = (bits << 1) == 0 ? 0.0 : q;
    return (bits & exponent_mask) != exponent_mask;
}

// acc = k d + acc, component by component, each rounded as it is stored.
inline void add_pull(const Pair& p, double& ax, double& ay, double& az)
{
    ax = static_cast<double>(static_cast<ext>(p.k) * p.dx + ax);
    ay = static_cast<double>(static_cast<ext>(p.k) * p.dy + ay);
    az = static_cast<double>(static_cast<ext>(p.k) * p.dz + az);
}

// One pass over the active bodies for the body at (x, y, z): its pair terms
// with each of them into out, and, when sums is given, the pull of the
// body before it summed from sums into (ax, ay, az) in index order. Each
// pair term goes through three stages, each a pair further on than the
// next, so that the processor overlaps the long chains of several pairs:
// A forms d and r2, B forms r3 and tests it, C forms k. The arrays hold
// two more entries than there are bodies (copies of a real one, so that
// they flag nothing new); their results are not used.
struct Columns {
    const double* x;
    const double* y;
    const double* z;
    const ext* neg_gm; // -G m, extended, as the pair term forms it
    double* r2;
    double* r3;
};

[[gnu::noinline]] bool staged_pass(double x, double y, double z, const Columns& c, std::size_t na, Pair* out,
                        const Pair* sums, double& ax, double& ay, double& az)
{
    bool ok = true;
    const auto stage_a = [&](std::size_t m) {
        const double dx = static_cast<double>(static_cast<ext>(x) - c.x[m]);
        const double dy = static_cast<double>(static_cast<ext>(y) - c.y[m]);
        const double dz = static_cast<double>(static_cast<ext>(z) - c.z[m]);
        out[m].dx = dx;
        out[m].dy = dy;
        out[m].dz = dz;
        const ext dx2 = static_cast<ext>(dx) * dx;
        const ext dy2 = static_cast<ext>(dy) * dy;
        const ext dz2 = static_cast<ext>(dz) * dz;
        c.r2[m] = static_cast<double>((dx2 + dy2) + dz2);
    };
    const auto stage_b = [&](std::size_t m) {
        const double r2 = c.r2[m];
        const double r3 = static_cast<double>(root(r2) * r2);
        c.r3[m] = r3;
        ok &= (std::bit_cast<std::uint64_t>(r3) & exponent_mask) != exponent_mask;
    };
    const auto stage_c = [&](std::size_t m) {
        const double r3 = c.r3[m];
        const double q = static_cast<double>(c.neg_gm[m] / r3);
        out[m].k = (std::bit_cast<std::uint64_t>(r3) << 1) == 0 ? 0.0 : q;
    };
    stage_a(0);
    stage_a(1);
    stage_b(0);
    if (sums) {
        for (std::size_t i = 0; i < na; ++i) {
            stage_a(i + 2);
            stage_b(i + 1);
            stage_c(i);
            add_pull(sums[i], ax, ay, az);
        }
    } else {
        for (std::size_t i = 0; i < na; ++i) {
            stage_a(i + 2);
            stage_b(i + 1);
            stage_c(i);
        }
    }
    return ok;
}

// The pair terms of the body at (x, y, z) with active bodies begin .. end-1
// into out, staged as in staged_pass but reading nothing outside the range
// (other threads may be moving the bodies beyond it).
bool staged_range(double x, double y, double z, const Columns& c, std::size_t begin,
                  std::size_t end, Pair* out)
{
    bool ok = true;
    const auto stage_a = [&](std::size_t m) {
        const double dx = static_cast<double>(static_cast<ext>(x) - c.x[m]);
        const double dy = static_cast<double>(static_cast<ext>(y) - c.y[m]);
        const double dz = static_cast<double>(static_cast<ext>(z) - c.z[m]);
        out[m].dx = dx;
        out[m].dy = dy;
        out[m].dz = dz;
        const ext dx2 = static_cast<ext>(dx) * dx;
        const ext dy2 = static_cast<ext>(dy) * dy;
        const ext dz2 = static_cast<ext>(dz) * dz;
        c.r2[m] = static_cast<double>((dx2 + dy2) + dz2);
    };
    const auto stage_b = [&](std::size_t m) {
        const double r2 = c.r2[m];
        const double r3 = static_cast<double>(root(r2) * r2);
        c.r3[m] = r3;
        ok &= (std::bit_cast<std::uint64_t>(r3) & exponent_mask) != exponent_mask;
    };
    const auto stage_c = [&](std::size_t m) {
        const double r3 = c.r3[m];
        const double q = static_cast<double>(c.neg_gm[m] / r3);
        out[m].k = (std::bit_cast<std::uint64_t>(r3) << 1) == 0 ? 0.0 : q;
    };
    if (end - begin < 3) {
        for (std::size_t m = begin; m < end; ++m) {
            stage_a(m);
            stage_b(m);
            stage_c(m);
        }
        return ok;
    }
    stage_a(begin);
    stage_a(begin + 1);
    stage_b(begin);
    for (std::size_t i = begin; i + 2 < end; ++i) {
        stage_a(i + 2);
        stage_b(i + 1);
        stage_c(i);
    }
    stage_b(end - 1);
    stage_c(end - 2);
    stage_c(end - 1);
    return ok;
}

// True when a - b >= 0 on a counter that wraps around.
inline bool reached(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int32_t>(a - b) >= 0;
}

inline void pause() { __builtin_ia32_pause(); }

// Waits until v has reached target: a short spin (only when every thread
// has a core of its own), then the futex behind std::atomic::wait, so that
// a waiting thread costs the others nothing.
void wait_until(const std::atomic<std::uint32_t>& v, std::uint32_t target, bool spin)
{
    if (spin)
        for (int i = 0; i < 4000; ++i) {
            if (reached(v.load(std::memory_order_acquire), target))
                return;
            pause();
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

inline bool finite(double v)
{
    return (std::bit_cast<std::uint64_t>(v) & exponent_mask) != exponent_mask;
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

} // namespace

std::int32_t default_step_threads(std::int32_t n)
{
    // Measured on a 15-core machine: below about 800 bodies the hand-offs
    // cost more than the threads gain; from there eight threads are best;
    // two pay only from about 2500 bodies.
    const std::int32_t cores = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    std::int32_t wanted = n >= 800 ? 8 : 1;
    if (wanted > cores)
        wanted = cores;
    if (wanted == 2 && n < 2500)
        wanted = 1;
    return wanted < 1 ? 1 : wanted;
}

// The engine's arrays: the active bodies in index order (compacted when one
// switches off), their positions and masses, and two rows of pair terms.
class StepEngine::Impl {
public:
    Impl(SystemState& s, StepKernel kernel, std::int32_t threads)
        : s_(s), kernel_(kernel), threads_(threads)
    {
        const std::size_t n = s.body_count > 0 ? static_cast<std::size_t>(s.body_count) : 0;
        if (kernel == StepKernel::pipelined) {
            try {
                index_.reserve(n);
                x_.resize(n + 2);
                y_.resize(n + 2);
                z_.resize(n + 2);
                m_.resize(n + 2);
                neg_gm_.resize(n + 2);
                r2_.resize(n + 2);
                r3_.resize(n + 2);
                row_a_.resize(n + 2);
                row_b_.resize(n + 2);
            } catch (const std::bad_alloc&) {
                throw OutOfMemoryError();
            }
            gather();
            if (threads_ > 1)
                start_threads();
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
            return wavefront(hook, stop);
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
                const std::size_t a = index_.size();
                index_.push_back(i);
                x_[a] = bodies[i].pos.x;
                y_[a] = bodies[i].pos.y;
                z_[a] = bodies[i].pos.z;
                m_[a] = bodies[i].mass;
                neg_gm_[a] = static_cast<ext>(neg_gravity) * bodies[i].mass;
            }
        if (!index_.empty())
            for (std::size_t pad = index_.size(); pad < index_.size() + 2; ++pad) {
                x_[pad] = x_[0];
                y_[pad] = y_[0];
                z_[pad] = z_[0];
                m_[pad] = m_[0];
                neg_gm_[pad] = neg_gm_[0];
            }
    }

    // The padding entries copy active body 0, so they follow it.
    void moved_to(std::size_t a, const Vec3& p)
    {
        x_[a] = p.x;
        y_[a] = p.y;
        z_[a] = p.z;
        if (a == 0)
            for (std::size_t pad = index_.size(); pad < index_.size() + 2; ++pad) {
                x_[pad] = p.x;
                y_[pad] = p.y;
                z_[pad] = p.z;
            }
    }

    Columns columns() { return {x_.data(), y_.data(), z_.data(), neg_gm_.data(), r2_.data(), r3_.data()}; }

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

    // Pair terms of active body a with every active body, into row.
    bool fill_row(std::size_t a, Pair* row)
    {
        double unused = 0;
        return staged_pass(x_[a], y_[a], z_[a], columns(), index_.size(), row, nullptr, unused,
                           unused, unused);
    }

    Outcome pipelined(StepHook& hook, const std::atomic<bool>* stop)
    {
        const std::size_t na = index_.size();
        if (na == 0)
            return {};
        TBody* const bodies = s_.bodies.data();
        const std::int32_t n = s_.body_count;
        Pair* cur = row_a_.data();
        Pair* next = row_b_.data();
        bool cur_ok = fill_row(0, cur);
        Outcome out;
        for (std::size_t a = 0; a < na; ++a) {
            if (stop_seen(stop))
                return {false, out.bodies_moved};
            TBody& b = bodies[index_[a]];
            // The pair with the body just moved, from where it stands now.
            if (a > 0)
                cur_ok &= pair_term(x_[a], y_[a], z_[a], x_[a - 1], y_[a - 1], z_[a - 1],
                                    m_[a - 1], cur[a - 1]);
            double ax = 0, ay = 0, az = 0;
            bool next_ok = true;
            if (__builtin_expect(cur_ok, 1)) {
                if (a + 1 < na) {
                    // This body's sums, and the next body's pair terms.
                    next_ok = staged_pass(x_[a + 1], y_[a + 1], z_[a + 1], columns(), na, next,
                                          cur, ax, ay, az);
                } else {
                    for (std::size_t m = 0; m < na; ++m)
                        add_pull(cur[m], ax, ay, az);
                }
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
            hook.moved(b, index_[a]);
            ++out.bodies_moved;
            if (__builtin_expect(!b.active, 0)) {
                // Switched off: it no longer pulls. The rest of this step
                // goes body by body; the arrays are made anew after it.
                const Outcome rest = per_body(index_[a] + 1, stop, hook);
                gather();
                return {rest.whole, out.bodies_moved + rest.bodies_moved};
            }
            std::swap(cur, next);
            cur_ok = next_ok;
        }
        return out;
    }


    // The step on several threads, as a wavefront. Active body a belongs to
    // thread a % T (thread 0 is the caller). A body's pair terms with the
    // bodies that have already moved in this step and with those that move
    // after it are formed first; then it waits for the bodies just before
    // it, one by one, takes their terms from where they now stand and sums
    // everything in index order. When it has moved and placed its pixel it
    // hands on by raising `done_`, which counts the bodies finished in order.
    struct Lane {
        std::vector<Pair> row;
        std::vector<double> r2, r3;
    };

    // How each active body left this step, written by its lane before it
    // hands on: moved (and still active, or switched off by the light-speed
    // test), or the step halted there: stopped before it moved, faulted
    // while it moved, or faulted placing its pixel after it moved.
    enum Status : std::uint8_t { moved_on, switched_off, stopped, faulted, faulted_placing };

    void start_threads()
    {
        const std::size_t n = x_.size();
        lanes_.resize(static_cast<std::size_t>(threads_));
        for (Lane& l : lanes_) {
            l.row.resize(n);
            l.r2.resize(n);
            l.r3.resize(n);
        }
        status_.resize(n);
        spin_ = static_cast<unsigned>(threads_) <= std::thread::hardware_concurrency();
        for (std::int32_t t = 1; t < threads_; ++t)
            workers_.emplace_back([this, t] { worker(t); });
    }

    void worker(std::int32_t t)
    {
        std::uint32_t seen = 0;
        for (;;) {
            wait_until(generation_, seen + 1, spin_);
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
        Pair* const row = lane.row.data();
        const Columns c{x_.data(), y_.data(), z_.data(), neg_gm_.data(), lane.r2.data(),
                        lane.r3.data()};
        // Bodies below `ready` have moved (this lane saw its own last body
        // finish, after all before it); a and those after it have not.
        const std::size_t ready = a >= lanes ? a - lanes + 1 : 0;
        const double x = x_[a], y = y_[a], z = z_[a];
        bool ok = staged_range(x, y, z, c, 0, ready, row);
        ok &= staged_range(x, y, z, c, a, na, row);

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
            ok &= pair_term(x, y, z, x_[m], y_[m], z_[m], m_[m], row[m]);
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
            x_[a] = b.pos.x;
            y_[a] = b.pos.y;
            z_[a] = b.pos.z;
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
    std::vector<std::int32_t> index_;
    std::vector<double> x_, y_, z_, m_, r2_, r3_;
    std::vector<ext> neg_gm_;
    std::vector<Pair> row_a_, row_b_;

    // The threads and what they share; made once, when the engine is.
    std::vector<std::thread> workers_;
    std::vector<Lane> lanes_;
    std::vector<Status> status_;
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<std::uint32_t> finished_{0};
    std::atomic<std::uint32_t> done_{0};
    std::atomic<bool> quit_{false};
    std::uint32_t step_base_ = 0;
    bool spin_ = false;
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
