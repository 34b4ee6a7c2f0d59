#include "sim/run.h"

#include <new>
#include <vector>

#include "sim/fp.h"
#include "sim/physics.h"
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
    if (!(total > 0) || (__builtin_isinf(total) && !__builtin_isinf(product)))
        return Counting::by_seconds;
    if (s.dt < 0)
        throw RunRefused("The run cannot end: the time step is negative while "
                         "dt * steps is positive");
    if (__builtin_isinf(product) && !__builtin_isinf(s.dt))
        throw RunRefused("The run cannot end: the number of steps is infinite");
    if (s.dt >= 1)
        return Counting::by_seconds;
    if (!(s.steps <= 0x1p63))
        throw RunRefused("The run cannot end: a time step below 1 s with more "
                         "than 2^63 steps");
    return Counting::by_steps;
}

bool inside(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    return 0 < x && x < w && 0 < y && y < h;
}

} // namespace

RunResult run_simulation(SystemState& s, DrawSurface& surface, RunObserver* observer)
{
    const Counting counting = choose_counting(s);

    surface.repaint_now();
    const std::int32_t w = surface.width();
    const std::int32_t h = surface.height();
    TScreenMap map;
    setup_screen_map(map, 0, 0, w, h, 0.0, 0.0, s.xs, s.ys);

    const std::int32_t n = s.body_count;
    std::vector<std::int32_t> cols, rows;
    try {
        cols.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        rows.resize(cols.size());
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }

    const TViewRotation rot = make_view_rotation(s.ox, s.oy, s.oz);
    TBody* const bodies = s.bodies.data();
    for (std::int32_t i = 0; i < n; ++i) {
        TBody& b = bodies[i];
        b.pos = b.pos0;
        b.vel = b.vel0;
        double wx, wy;
        project_body(rot, b, s.xs, s.ys, wx, wy);
        to_pixel(map, wx, wy, cols[i], rows[i]);
    }

    RunProgress progress;
    RunResult result;
    // The bodies below this index have finished moving in the step under way.
    std::int32_t moved = 0;
    try {
        progress.total = round(mul(s.dt, s.steps));
        // Below 2^31 this counts exactly as a 32-bit counter of whole seconds;
        // 64 bits let totals beyond 2147483647 s be reached.
        std::int64_t elapsed = 0;

        const auto more = [&] {
            if (counting == Counting::by_steps)
                return less(static_cast<ext>(result.steps), s.steps);
            return less(static_cast<ext>(elapsed), progress.total);
        };
        while (more()) {
            moved = 0;
            for (std::int32_t j = 0; j < n; ++j) {
                TBody& b = bodies[j];
                if (!b.active)
                    continue;
                compute_acceleration(b, bodies, n);
                advance(b, s.dt);
                moved = j + 1;
                const bool was_inside = inside(cols[j], rows[j], w, h);
                if (was_inside) {
                    surface.select_trail(j);
                    surface.move_to(cols[j], rows[j]);
                }
                double wx, wy;
                project_body(rot, b, s.xs, s.ys, wx, wy);
                std::int32_t px, py;
                to_pixel(map, wx, wy, px, py);
                cols[j] = px;
                rows[j] = py;
                if (was_inside && inside(px, py, w, h))
                    surface.line_to(px, py);
            }
            moved = n;
            elapsed = trunc64(add(static_cast<ext>(elapsed), s.dt));
            ++result.steps;
            if (observer) {
                progress.steps_done = result.steps;
                progress.elapsed = counting == Counting::by_steps
                                       ? static_cast<double>(result.steps) * s.dt
                                       : static_cast<double>(elapsed);
                if (!observer->keep_going(progress)) {
                    result.cancelled = true;
                    break;
                }
            }
        }
    } catch (const FloatingPointError&) {
        if (observer)
            observer->step_cut_short(progress, moved);
        throw;
    }
    return result;
}

} // namespace vx
