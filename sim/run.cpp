// SPDX-License-Identifier: MIT
#include "sim/run.h"

#include <memory>
#include <new>
#include <vector>

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/step.h"
#include "sim/projection.h"

namespace vx {

using namespace fp;

double RunProgress::fraction() const
{
    if (!(total > 0))
        return 1;
    const double f = elapsed / total;
    return f < 0 ? 0 : f > 1 ? 1 : f;
}

namespace {

// A counter that can never reach the total would run forever: those runs
// are refused. 0 < dt < 1 makes ceil(steps) steps instead, since the
// whole-second counter would never move.
enum class Counting { by_seconds, by_steps };

Counting choose_counting(const SystemState& s)
{
    const ext product = static_cast<ext>(s.dt) * s.steps;
    const double total = static_cast<double>(product);
    // No step runs, or the run faults on the total itself.
    if (!(total > 0) || (__builtin_isinf(total) && !fp::isinf(product)))
        return Counting::by_seconds;
    if (s.dt < 0)
        throw RunRefused(
            "The run cannot end: the time step is negative while "
            "dt * steps is positive");
    if (fp::isinf(product) && !__builtin_isinf(s.dt))
        throw RunRefused("The run cannot end: the number of steps is infinite");
    if (s.dt >= 1)
        return Counting::by_seconds;
    if (!(s.steps <= 0x1p63))
        throw RunRefused(
            "The run cannot end: a time step below 1 s with more "
            "than 2^63 steps");
    return Counting::by_steps;
}

// A continued run refuses what a fresh run of its own steps would, and
// counts as the earlier part did: by steps when 0 < dt < 1.
Counting choose_counting(const SystemState& s, const RunClock& from)
{
    (void)choose_counting(s);
    if (!(s.dt > 0 && s.dt < 1))
        return Counting::by_seconds;
    if (!(static_cast<ext>(from.steps) + s.steps <= 0x1p63))
        throw RunRefused(
            "The run cannot end: a time step below 1 s with more "
            "than 2^63 steps");
    return Counting::by_steps;
}

bool inside(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    return 0 < x && x < w && 0 < y && y < h;
}

// The trails while a run lasts: the map, the view's rotation and the last
// pixel of every body.
class Trails : public StepHook {
public:
    // Clears the surface and sets up the map (which may fault), then the
    // pixel arrays (which may run out of memory).
    Trails(const SystemState& s, DrawSurface& surface) : s_(s), surface_(surface)
    {
        surface.repaint_now();
        w_ = surface.width();
        h_ = surface.height();
        still_lines_ = surface.wants_still_lines();
        lines_ = surface.wants_lines();
        setup_screen_map(view_.map, 0, 0, w_, h_, 0.0, 0.0, s.xs, s.ys);
        const std::size_t n = s.body_count > 0 ? static_cast<std::size_t>(s.body_count) : 0;
        try {
            cols_.resize(n);
            rows_.resize(n);
            next_cols_.resize(n);
            next_rows_.resize(n);
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryError();
        }
        view_.rot = make_view_rotation(s.ox, s.oy, s.oz);
        view_.xs = s.xs;
        view_.ys = s.ys;
        placer_ = std::make_unique<PixelPlacer>(view_);
    }

    // The first pixel of body i.
    void start(const TBody& b, std::int32_t i) { pixel(b, cols_[i], rows_[i]); }

    // The bodies below this index have finished moving in the step under
    // way; the others have not.
    std::int32_t finished() const { return finished_; }
    void begin_step() { finished_ = 0; }
    void end_step() { finished_ = s_.body_count; }

    // After body j moved: a line from its last pixel to its new one when
    // both lie strictly inside.
    void moved(const TBody& b, std::int32_t j) override
    {
        finished_ = j + 1;
        const bool was_inside = inside(cols_[j], rows_[j], w_, h_);
        if (was_inside)
            start_line(j);
        std::int32_t px, py;
        pixel(b, px, py);
        cols_[j] = px;
        rows_[j] = py;
        if (was_inside && inside(px, py, w_, h_))
            surface_.line_to(px, py);
    }

    // The same in two halves: the new pixel aside, then the line.
    void place(const TBody& b, std::int32_t j) override { pixel(b, next_cols_[j], next_rows_[j]); }

    void draw(std::int32_t j) override { line(j, next_cols_[j], next_rows_[j]); }

    bool place_unchecked(const TBody& b, std::int32_t j) override
    {
        return placer_->place(b.pos, next_cols_[j], next_rows_[j]);
    }

    const PixelView& pixel_view() const override { return view_; }

    void draw_at(std::int32_t j, std::int32_t px, std::int32_t py) override { line(j, px, py); }

    void draw_first_two(const std::int32_t px[2], const std::int32_t py[2]) override
    {
        line(0, px[0], py[0]);
        line(1, px[1], py[1]);
    }

    bool wants_lines() const override { return lines_; }
    void unseen(std::int32_t j) override { finished_ = j + 1; }

    // What moved() draws before its pixel faults.
    void placing_failed(std::int32_t j) override
    {
        finished_ = j + 1;
        if (inside(cols_[j], rows_[j], w_, h_))
            start_line(j);
    }

private:
    // Body j's trail to its new pixel (px, py), placed already.
    void line(std::int32_t j, std::int32_t px, std::int32_t py)
    {
        finished_ = j + 1;
        const std::int32_t x0 = cols_[j], y0 = rows_[j];
        if (px == x0 && py == y0 && !still_lines_)
            return;
        cols_[j] = px;
        rows_[j] = py;
        if (!inside(x0, y0, w_, h_))
            return;
        if (inside(px, py, w_, h_))
            surface_.trail_line(j, x0, y0, px, py);
        else
            start_line(j, x0, y0);
    }

    void start_line(std::int32_t j) { start_line(j, cols_[j], rows_[j]); }
    void start_line(std::int32_t j, std::int32_t x, std::int32_t y)
    {
        surface_.select_trail(j);
        surface_.move_to(x, y);
    }

    void pixel(const TBody& b, std::int32_t& px, std::int32_t& py) const
    {
        double wx, wy;
        project_body(view_.rot, b, view_.xs, view_.ys, wx, wy);
        to_pixel(view_.map, wx, wy, px, py);
    }

    const SystemState& s_;
    DrawSurface& surface_;
    std::int32_t w_ = 0, h_ = 0;
    bool still_lines_ = true; // the surface wants lines that stay on a pixel
    bool lines_ = true;       // and any lines at all
    PixelView view_;
    std::unique_ptr<PixelPlacer> placer_;
    std::vector<std::int32_t> cols_, rows_;
    // New pixels placed but not yet drawn.
    std::vector<std::int32_t> next_cols_, next_rows_;
    std::int32_t finished_ = 0;
};

// Every body back to its input position and velocity, and its first pixel;
// acc and active stay as they are.
void reset_bodies(SystemState& s, Trails& trails)
{
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        TBody& b = s.bodies[i];
        b.pos = b.pos0;
        b.vel = b.vel0;
        trails.start(b, i);
    }
}

// The run's clock: whether another step runs, and the counter after one.
class StepClock {
public:
    StepClock(const SystemState& s, Counting counting)
        : dt_(s.dt), steps_(s.steps), counting_(counting), total_(round(mul(s.dt, s.steps)))
    {
        count_whole();
    }

    // Goes on from `from`, towards its totals plus this part's.
    StepClock(const SystemState& s, Counting counting, const RunClock& from)
        : dt_(s.dt), steps_(round(add(from.steps, s.steps))), counting_(counting),
          total_(round(add(from.total, mul(s.dt, s.steps)))), elapsed_(from.elapsed),
          done_(from.steps_done), first_(from.steps_done)
    {
        count_whole();
    }

    bool more() const
    {
        if (counting_ == Counting::by_steps)
            return less(static_cast<ext>(done_), steps_);
        return less(static_cast<ext>(elapsed_), total_);
    }

    void tick()
    {
        std::int64_t next;
        if (!counts_whole_)
            next = trunc64(add(static_cast<ext>(elapsed_), dt_));
        else if (__builtin_add_overflow(elapsed_, whole_dt_, &next))
            raise_fault(FpFault::invalid);
        elapsed_ = next;
        ++done_;
    }

    // Steps of this part.
    std::uint64_t done() const { return done_ - first_; }

    RunClock clock() const { return {elapsed_, done_, total_, steps_}; }

    RunProgress progress() const
    {
        RunProgress p;
        p.steps_done = done_ - first_;
        p.total = total_;
        p.elapsed = counting_ == Counting::by_steps ? static_cast<double>(done_) * dt_
                                                    : static_cast<double>(elapsed_);
        return p;
    }

private:
    void count_whole()
    {
        // A whole dt below 2^53 s adds exactly: the counter may count in
        // integers, where leaving the 64-bit range is the same fault.
        if (dt_ > -0x1p53 && dt_ < 0x1p53) {
            const auto whole = static_cast<std::int64_t>(dt_);
            counts_whole_ = static_cast<double>(whole) == dt_;
            whole_dt_ = whole;
        }
    }

    double dt_, steps_;
    Counting counting_;
    double total_;
    // Below 2^31 this counts exactly as a 32-bit counter of whole seconds;
    // 64 bits let totals beyond 2147483647 s be reached.
    std::int64_t elapsed_ = 0;
    std::uint64_t done_ = 0;
    std::uint64_t first_ = 0; // done_ when this part began
    bool counts_whole_ = false;
    std::int64_t whole_dt_ = 0;
};

// A fresh run (from null) or a continued one.
RunResult run_from(SystemState& s, DrawSurface& surface, const RunClock* from,
                   RunObserver* observer, const StepOptions& options)
{
    const Counting counting = from ? choose_counting(s, *from) : choose_counting(s);
    Trails trails(s, surface);
    reset_bodies(s, trails);
    const std::atomic<bool>* const stop = observer ? observer->stop_flag() : nullptr;
    RunResult result;
    RunProgress last_whole;
    try {
        StepClock clock = from ? StepClock(s, counting, *from) : StepClock(s, counting);
        result.clock = clock.clock();
        last_whole = clock.progress();
        StepEngine engine(s, options.kernel, options.threads);
        while (clock.more()) {
            trails.begin_step();
            const StepEngine::Outcome step = engine.step(trails, stop);
            if (!step.whole) {
                result.cancelled = true;
                result.stopped_inside_step = step.bodies_moved > 0;
                result.bodies_moved = step.bodies_moved;
                break;
            }
            trails.end_step();
            clock.tick();
            result.steps = clock.done();
            result.clock = clock.clock();
            if (observer) {
                last_whole = clock.progress();
                if (!observer->keep_going(last_whole)) {
                    result.cancelled = true;
                    break;
                }
            }
        }
    } catch (const FloatingPointError&) {
        if (observer)
            observer->step_cut_short(last_whole, trails.finished());
        throw;
    }
    return result;
}

} // namespace

RunResult run_simulation(SystemState& s, DrawSurface& surface, RunObserver* observer,
                         const StepOptions& options)
{
    return run_from(s, surface, nullptr, observer, options);
}

RunResult continue_simulation(SystemState& s, DrawSurface& surface, const RunClock& from,
                              RunObserver* observer, const StepOptions& options)
{
    return run_from(s, surface, &from, observer, options);
}

} // namespace vx
