// SPDX-License-Identifier: MIT
// The step on one core: small systems straight on the records with their
// pixels in one pass (small_step), two bodies as one piece of x87 code
// (pair), and larger systems' pipelined loop, each body's sums in one pass
// with the next body's pair terms (pipelined).
#include "sim/x87/step_engine.h"

#include <algorithm>
#include <cstddef>

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/physics_formulas.h"

namespace vx {

using namespace pass;
using x87::finite;

// Small systems: the whole step unchecked, straight on the records,
// then the pixels of the bodies that moved in one pass over them all
// (their projections run side by side, not each in front of the next
// body's pull) and the lines. When anything came out non-finite (or a
// pixel would fault) the step is undone and done again body by body
// with every check, which faults where the checked arithmetic faults
// and draws as it goes.
StepEngine::Outcome StepEngine::Impl::small_step(StepHook& hook, const std::atomic<bool>* stop)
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
        bad = !pixels_unchecked(moved_pos_, static_cast<std::size_t>(out.bodies_moved), v.rot, v.xs,
                                v.ys, v.map, moved_px_, moved_py_);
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
StepEngine::Outcome StepEngine::Impl::pair(StepHook& hook, const std::atomic<bool>* stop)
{
    TBody* const bodies = s_.bodies.data();
    if (stop_seen(stop))
        return {false, 0};
    if (!pair_)
        pair_ =
            std::make_unique<PairStepper>(hook.pixel_view(), s_.dt, bodies[0].mass, bodies[1].mass);
    std::int32_t px[2], py[2];
    if (__builtin_expect(!pair_->step(bodies[0], bodies[1], px, py), 0))
        return per_body(0, nullptr, hook);
    hook.draw_first_two(px, py);
    return {true, 2};
}

// Pair terms of active body a with every active body, into row.
bool StepEngine::Impl::fill_row(std::size_t a, Term* row)
{
    const Source& me = src_[a];
    return staged_range(me.x, me.y, me.z, src_.data(), 0, index_.size(), row);
}

// One core: each body's sums in one pass with the next body's pair terms.
// A body's pixel is placed, and its line drawn, once the next body's
// pass is under way, so that the projection's chain overlaps the pass
// instead of holding it up; nothing of the next body that can fault or
// be seen comes before it.
StepEngine::Outcome StepEngine::Impl::pipelined(StepHook& hook, const std::atomic<bool>* stop)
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
                next_ok = fused_pass(after.x, after.y, after.z, src_.data(), na, next, cur, ax, ay,
                                     az, pixel, &pass_view_, pass_turn_c_, pixel_bad);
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
x87::Work* StepEngine::Impl::pass_pixel(StepHook& hook, std::size_t a)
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
void StepEngine::Impl::show(StepHook& hook, std::size_t a)
{
    const std::int32_t j = index_[a];
    TBody& b = s_.bodies[j];
    if (__builtin_expect(hook.place_unchecked(b, j), 1))
        hook.draw(j);
    else
        hook.moved(b, j);
}

} // namespace vx
