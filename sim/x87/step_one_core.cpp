// SPDX-License-Identifier: MIT
// The step on one core: small systems on copies of the records, their
// pixels side by side after the moves (small_step), two bodies as one
// piece of x87 code (pair), and larger systems' pipelined loop, each
// body's sums in one pass with the next body's pair terms (pipelined).
#include "sim/x87/step_engine.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/physics_formulas.h"
#include "sim/x87/pieces.h"

namespace vx {

using namespace pass;
using x87::finite;

namespace {

constexpr std::int32_t small_system = SmallSystem::most;

// The x87 code is laid out by hand, one instruction a line: clang-format leaves it.
// clang-format off
#define VX_SMALL_OPERANDS                                                                  \
    : [bad] "+q"(bad)                                                                      \
    : [t] "r"(&t), [a] "r"(&a), [o] "r"(o), [c] "r"(&c), [mask] "r"(x87::exponent_mask)    \
    : "rax", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)",     \
      "st(6)", "st(7)"
#define VX_SMALL_TERM(ADD)                                                                 \
    VX_D_OF("%[t]", "%[a]", "%[o]", x)                                                     \
    VX_D_OF("%[t]", "%[a]", "%[o]", y)                                                     \
    VX_D_OF("%[t]", "%[a]", "%[o]", z)                                                     \
    VX_R2("%[t]")                                                                          \
    VX_R3("%[t]")                                                                          \
    VX_K("%[t]", "bad")                                                                    \
    ADD("%[t]", "%[a]", x)                                                                 \
    ADD("%[t]", "%[a]", y)                                                                 \
    ADD("%[t]", "%[a]", z)

// The pair term of the body of a with the other at o (its x, y, z) into t,
// added to a's pull (the first term: set as it); nonzero where r3 is not
// finite.
inline std::uint8_t add_term(x87::Work& t, x87::Work& a, const double* o,
                             const x87::Constants& c, bool first)
{
    std::uint8_t bad = 0;
    if (first)
        __asm__ volatile(VX_SMALL_TERM(VX_FIRST_TERM) VX_SMALL_OPERANDS);
    else
        __asm__ volatile(VX_SMALL_TERM(VX_NEXT_TERM) VX_SMALL_OPERANDS);
    return bad;
}

// Nonzero where a's pull is -0 in a component: its own zero term would
// make it +0.
inline std::uint8_t minus_zero_pull(x87::Work& a, const x87::Constants& c)
{
    std::uint8_t bad = 0;
    x87::Work& t = a;
    const double* o = nullptr;
    __asm__ volatile(VX_NOT_MINUS_ZERO("%[a]", x, "bad") VX_NOT_MINUS_ZERO("%[a]", y, "bad")
                     VX_NOT_MINUS_ZERO("%[a]", z, "bad") VX_SMALL_OPERANDS);
    return bad;
}

// a's move from its pull: new position, velocity and square of speed;
// nonzero where the speed is not below the light limit (or not finite).
inline std::uint8_t move(x87::Work& a, const x87::Constants& c)
{
    std::uint8_t bad = 0;
    x87::Work& t = a;
    const double* o = nullptr;
    __asm__ volatile(VX_POS("%[a]", x) VX_POS("%[a]", y) VX_POS("%[a]", z)
                     VX_VEL("%[a]", x) VX_VEL("%[a]", y) VX_VEL("%[a]", z)
                     VX_S2("%[a]") VX_LIGHT("%[a]", "bad") VX_SMALL_OPERANDS);
    return bad;
}
#undef VX_SMALL_TERM
#undef VX_SMALL_OPERANDS

// The pixels of the first n bodies of s from their new positions into
// their px and py, each piece of the projection for every body before the
// next piece, so that the n chains run side by side; the turn about OZ
// left out unless TurnC. Nonzero where a pixel may fault.
#define VX_EACH(PIECE)                                                                     \
    for (std::int32_t k = 0; k < n; ++k) {                                                 \
        x87::Work& f = s.work[k][k];                                                       \
        __asm__ volatile(PIECE : [bad] "+q"(bad)                                           \
                         : [f] "r"(&f), [c] "r"(&c), [mask] "r"(x87::exponent_mask)        \
                         : "rax", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)",  \
                           "st(4)", "st(5)", "st(6)", "st(7)");                            \
    }
template <bool TurnC>
std::uint8_t small_pixels(SmallSystem& s, std::int32_t n, const x87::Constants& c)
{
    std::uint8_t bad = 0;
    VX_EACH(VX_QA1("%[f]") VX_QB1("%[f]"))
    VX_EACH(VX_QA2("%[f]"))
    VX_EACH(VX_QA3("%[f]"))
    VX_EACH(VX_QA4("%[f]"))
    VX_EACH(VX_QB2("%[f]"))
    VX_EACH(VX_QB3("%[f]"))
    VX_EACH(VX_QB4("%[f]"))
    if constexpr (TurnC) {
        VX_EACH(VX_QC1("%[f]"))
        VX_EACH(VX_QC2("%[f]"))
        VX_EACH(VX_QC3("%[f]"))
        VX_EACH(VX_QC4("%[f]"))
        VX_EACH(VX_DIVIDE("%[f]", x2, y2, "bad"))
    } else {
        VX_EACH(VX_DIVIDE("%[f]", x1, y1, "bad"))
    }
    VX_EACH(VX_PIXEL_X("%[f]", "bad") VX_PIXEL_Y("%[f]", "bad"))
    return bad;
}
#undef VX_EACH
// clang-format on

// Moves the N active bodies of s, each from the others' positions as they
// stand (the bodies before it moved), unchecked, by the formulas' x87 code
// in c's dt; stops before a body once stop is set. Returns how many moved,
// with bad set where the checked way could differ: a non-finite r3, pull
// or new position, a speed not below the light limit (which a non-finite
// velocity or square of speed also is), or a body's own term left out
// where it would have turned a -0 pull into +0. Every other value the
// formulas round is finite when these are, so then nothing could have
// faulted.
template <std::int32_t N>
std::int32_t small_moves(SmallSystem& s, const x87::Constants& c, const std::atomic<bool>* stop,
                         bool& bad)
{
    std::uint32_t flags = 0;
    for (std::int32_t i = 0; i < N; ++i) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            bad |= flags != 0;
            return i;
        }
        x87::Work& a = s.work[i][i];
        a.ax = a.ay = a.az = 0;
        for (std::int32_t m = 0; m < N; ++m) {
            if (m == i) {
                if (i > 0)
                    flags |= minus_zero_pull(a, c);
                continue;
            }
            const x87::Work& other = s.work[m][m];
            flags |=
                add_term(s.work[i][m], a, m < i ? &other.nx : &other.x, c, m == (i == 0 ? 1 : 0));
        }
        flags |= !finite(a.ax) + !finite(a.ay) + !finite(a.az); // nonzero where any is not
        flags |= move(a, c);
        flags |= !finite(a.nx) + !finite(a.ny) + !finite(a.nz);
    }
    bad |= flags != 0;
    return N;
}

} // namespace

// Small systems: the active bodies' whole step unchecked on copies of
// their records, then the pixels of the bodies that moved (their
// projections side by side, piece after piece, not each in front of the
// next body's pull) and the lines. When anything came out non-finite, a
// body went faster than light or a pixel would fault, the records are left
// as they were and the step is done body by body with every check, which
// faults where the checked arithmetic faults and draws as it goes; so is
// a step whose dt / 2 is no double (the x87 code's kick takes a (dt/2)),
// and every step on a processor that cannot truncate the x87 way.
StepEngine::Outcome StepEngine::Impl::small_step(StepHook& hook, const std::atomic<bool>* stop)
{
    static_assert(vx::small_system == Impl::small_system);
    TBody* const bodies = s_.bodies.data();
    const std::int32_t n = s_.body_count;
    if (!pass_view_ready_) {
        pass_turn_c_ = x87::fill(pass_view_, hook.pixel_view(), s_.dt);
        pass_view_ready_ = true;
    }
    if (!(s_.dt / 2 * 2 == s_.dt) || !x87::can_truncate())
        return per_body(0, stop, hook);
    SmallSystem& s = small_;
    std::int32_t na = 0;
    bool same_masses = true;
    for (std::int32_t j = 0; j < n; ++j) {
        const TBody& b = bodies[j];
        if (!b.active)
            continue;
        s.index[na] = j;
        x87::load_motion(s.work[na][na], b.pos, b.vel);
        same_masses &= na < small_count_ && std::bit_cast<std::uint64_t>(small_mass_[na]) ==
                                                std::bit_cast<std::uint64_t>(b.mass);
        ++na;
    }
    if (na == 0)
        return {};
    if (!same_masses || na != small_count_) {
        // Each pair term's -G m, formed once for the masses as they are.
        for (std::int32_t i = 0; i < na; ++i) {
            small_mass_[i] = bodies[s.index[i]].mass;
            s.work[i][i].other_neg_gm = neg_gm_of(small_mass_[i]);
        }
        for (std::int32_t i = 0; i < na; ++i)
            for (std::int32_t m = 0; m < na; ++m)
                if (m != i)
                    std::memcpy(&s.work[i][m].other_neg_gm, &s.work[m][m].other_neg_gm,
                                sizeof(ext));
        small_count_ = na;
    }
    bool bad = false;
    std::int32_t moved = 0;
    switch (na) {
#define VX_SMALL(N)                                       \
    case N:                                               \
        moved = small_moves<N>(s, pass_view_, stop, bad); \
        break;
        VX_SMALL(1)
        VX_SMALL(2)
        VX_SMALL(3)
        VX_SMALL(4)
        VX_SMALL(5)
        VX_SMALL(6)
        VX_SMALL(7)
        VX_SMALL(8)
#undef VX_SMALL
    }
    // Where nothing is drawn and no pixel can fault, none is placed.
    bool placed = false;
    for (std::int32_t k = 0; k < moved && !placed; ++k) {
        const x87::Work& w = s.work[k][k];
        placed = !unseen({w.nx, w.ny, w.nz});
    }
    if (!bad && placed)
        bad = (pass_turn_c_ ? small_pixels<true>(s, moved, pass_view_)
                            : small_pixels<false>(s, moved, pass_view_)) != 0;
    if (__builtin_expect(bad, 0))
        return per_body(0, stop, hook);
    for (std::int32_t k = 0; k < moved; ++k) {
        TBody& b = bodies[s.index[k]];
        const x87::Work& w = s.work[k][k];
        b.acc = {w.ax, w.ay, w.az};
        b.pos = {w.nx, w.ny, w.nz};
        b.vel = {w.nvx, w.nvy, w.nvz};
    }
    for (std::int32_t k = 0; k < moved && placed; ++k)
        hook.draw_at(s.index[k], static_cast<std::int32_t>(s.work[k][k].px),
                     static_cast<std::int32_t>(s.work[k][k].py));
    return {moved == na, moved};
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
            a > 0 && a + 1 < na && na > pass_pixel_pieces && !unseen(bodies[index_[a - 1]].pos)
                ? pass_pixel(hook, a - 1)
                : nullptr;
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
// the pixel may fault; nothing where nothing is drawn and none can.
void StepEngine::Impl::show(StepHook& hook, std::size_t a)
{
    const std::int32_t j = index_[a];
    TBody& b = s_.bodies[j];
    if (unseen(b.pos)) {
        hook.unseen(j);
        return;
    }
    if (__builtin_expect(hook.place_unchecked(b, j), 1))
        hook.draw(j);
    else
        hook.moved(b, j);
}

} // namespace vx
