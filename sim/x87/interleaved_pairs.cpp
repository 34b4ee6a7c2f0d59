// SPDX-License-Identifier: MIT
// The x87 build's lanes of two-body systems: each piece of the step (those
// of sim/x87/pieces.h, each starting and ending with an empty x87 stack) is
// one asm statement, emitted for every lane before the next piece, so that
// the lanes' chains run side by side. A body's pixel is placed only where
// its position may have left the region of the view in which no pixel can
// fault: the sweep draws nothing, and the pixel's only effect is its fault.
// The x87 code is laid out by hand: clang-format leaves it.
// clang-format off
#include "sim/interleaved_pairs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/projection.h"
#include "sim/safe_region.h"
#include "sim/x87/guarded_pairs.h"
#include "sim/x87/layout.h"
#include "sim/x87/pieces.h"

namespace vx {

namespace {

using namespace x87;

// Where no pixel of the view can fault (sim/safe_region.h), for a body's
// new position.
inline bool inside(const Work& w, const SafeRegion& r) { return vx::inside(w.nx, w.ny, w.nz, r); }

// One lane: the first body's Work and the second's, the constants of the
// step and the view, whether the view turns about OZ, where no pixel of
// the view can fault, and the clock.
struct alignas(16) Lane {
    Work f; // first: the lane's address is its own
    Work s;
    Constants c;
    bool turn_c = true;
    SafeRegion safe;
    // The run's clock: the whole-second counter, what it must stay below
    // (the total rounded up), and dt where it is a whole number (0 where
    // the counter adds dt in extended precision and truncates).
    std::int64_t elapsed = 0, end = 0, whole_dt = 0;
};

// The piece CODE for lane L, with its flag byte BAD: %[f] and %[s] are the
// bodies' Works, %[fp] the first body's new position, %[c] the constants,
// all formed from the lane's address, so that each lane holds one register.
#define VX_LANE(L, BAD, CODE) VX_LANE_FORMING(L, BAD, VX_FORM_S VX_FORM_FP VX_FORM_C, CODE)
#define VX_FORM_S "leaq %c[s_at](%[f]), %[s]\n\t"
#define VX_FORM_FP "leaq %c[fp_at](%[f]), %[fp]\n\t"
#define VX_FORM_C "leaq %c[c_at](%[f]), %[c]\n\t"
// The same, forming only the addresses FORM (of the three above) that CODE uses.
#define VX_LANE_FORMING(L, BAD, FORM, CODE)                                                \
    do {                                                                                   \
        const void* s_;                                                                    \
        const void* fp_;                                                                   \
        const void* c_;                                                                    \
        __asm__ volatile(FORM CODE                                                         \
                         : [bad] "+q"(BAD), [s] "=&r"(s_), [fp] "=&r"(fp_), [c] "=&r"(c_)   \
                         : [f] "r"(&(L)), [mask] "r"(exponent_mask),                        \
                           [s_at] "i"(offsetof(Lane, s)),                                   \
                           [fp_at] "i"(offsetof(Lane, f) + offsetof(Work, nx)),             \
                           [c_at] "i"(offsetof(Lane, c))                                    \
                         : "rax", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)",  \
                           "st(4)", "st(5)", "st(6)", "st(7)");                             \
    } while (0)

// The piece CODE for every lane, lane after lane, forming FORM; l is a
// constant in each, so that the flags stay in registers.
#define VX_EACH(FORM, CODE)                                                                \
    for_lanes<G>([lanes, &bad](auto l) __attribute__((always_inline)) {                    \
        VX_LANE_FORMING(lanes[l()], bad[l()], FORM, CODE);                                 \
    })

template <int G, class F>
inline __attribute__((always_inline)) void for_lanes(F&& f)
{
    [&]<int... L>(std::integer_sequence<int, L...>) __attribute__((always_inline)) {
        (f(std::integral_constant<int, L>{}), ...);
    }(std::make_integer_sequence<int, G>{});
}

// A step of G lanes: the first body's pull and step from where the second
// stands, then the second's from where the first now stands, each piece
// lane after lane; flags[l] gets a bit where lane l's step needs the careful
// way. The same pieces, in the same order within a lane, as the two-body
// step's, without the pixels.
template <int G>
void step_lanes(Lane* const lanes, std::uint8_t* flags)
{
    std::uint8_t bad[G] = {};
    VX_EACH(VX_FORM_S, VX_D("%[f]", "%[s]", x));
    VX_EACH(VX_FORM_S, VX_D("%[f]", "%[s]", y));
    VX_EACH(VX_FORM_S, VX_D("%[f]", "%[s]", z));
    VX_EACH("", VX_R2("%[f]"));
    VX_EACH("", VX_R3("%[f]"));
    VX_EACH("", VX_K("%[f]", "bad"));
    VX_EACH("", VX_ACC("%[f]", x));
    VX_EACH("", VX_ACC("%[f]", y));
    VX_EACH("", VX_ACC("%[f]", z));
    VX_EACH(VX_FORM_C, VX_POS("%[f]", x));
    VX_EACH(VX_FORM_C, VX_POS("%[f]", y));
    VX_EACH(VX_FORM_C, VX_POS("%[f]", z));
    VX_EACH(VX_FORM_C, VX_VEL("%[f]", x));
    VX_EACH(VX_FORM_C, VX_VEL("%[f]", y));
    VX_EACH(VX_FORM_C, VX_VEL("%[f]", z));
    VX_EACH("", VX_S2("%[f]"));
    VX_EACH(VX_FORM_C, VX_LIGHT("%[f]", "bad"));
    VX_EACH(VX_FORM_S VX_FORM_FP, VX_D("%[s]", "%[fp]", x));
    VX_EACH(VX_FORM_S VX_FORM_FP, VX_D("%[s]", "%[fp]", y));
    VX_EACH(VX_FORM_S VX_FORM_FP, VX_D("%[s]", "%[fp]", z));
    VX_EACH(VX_FORM_S, VX_R2("%[s]"));
    VX_EACH(VX_FORM_S, VX_R3("%[s]"));
    VX_EACH(VX_FORM_S, VX_K("%[s]", "bad"));
    VX_EACH(VX_FORM_S, VX_ACC("%[s]", x));
    VX_EACH(VX_FORM_S, VX_ACC("%[s]", y));
    VX_EACH(VX_FORM_S, VX_ACC("%[s]", z));
    VX_EACH(VX_FORM_S, VX_NOT_MINUS_ZERO("%[s]", x, "bad"));
    VX_EACH(VX_FORM_S, VX_NOT_MINUS_ZERO("%[s]", y, "bad"));
    VX_EACH(VX_FORM_S, VX_NOT_MINUS_ZERO("%[s]", z, "bad"));
    VX_EACH(VX_FORM_S VX_FORM_C, VX_POS("%[s]", x));
    VX_EACH(VX_FORM_S VX_FORM_C, VX_POS("%[s]", y));
    VX_EACH(VX_FORM_S VX_FORM_C, VX_POS("%[s]", z));
    VX_EACH(VX_FORM_S VX_FORM_C, VX_VEL("%[s]", x));
    VX_EACH(VX_FORM_S VX_FORM_C, VX_VEL("%[s]", y));
    VX_EACH(VX_FORM_S VX_FORM_C, VX_VEL("%[s]", z));
    VX_EACH(VX_FORM_S, VX_S2("%[s]"));
    VX_EACH(VX_FORM_S VX_FORM_C, VX_LIGHT("%[s]", "bad"));
    std::copy(bad, bad + G, flags);
}

// Body B's (a Work of lane L) new pixel, as the two-body step places it; a
// bit in BAD where to_pixel may fault.
#define VX_PIXEL_OF(L, B, BAD)                                                             \
    do {                                                                                   \
        if ((L).turn_c)                                                                    \
            VX_LANE(L, BAD, VX_QA1(B) VX_QA2(B) VX_QA3(B) VX_QA4(B) VX_QB1(B) VX_QB2(B)     \
                                VX_QB3(B) VX_QB4(B) VX_QC(B) VX_DIVIDE(B, x2, y2, "bad")   \
                                    VX_PIXEL_X(B, "bad") VX_PIXEL_Y(B, "bad"));             \
        else                                                                               \
            VX_LANE(L, BAD, VX_QA1(B) VX_QA2(B) VX_QA3(B) VX_QA4(B) VX_QB1(B) VX_QB2(B)     \
                                VX_QB3(B) VX_QB4(B) VX_DIVIDE(B, x1, y1, "bad")            \
                                    VX_PIXEL_X(B, "bad") VX_PIXEL_Y(B, "bad"));             \
    } while (0)

// The new state as the next step's start.
void carry(Work& w)
{
    w.x = w.nx;
    w.y = w.ny;
    w.z = w.nz;
    w.vx = w.nvx;
    w.vy = w.nvy;
    w.vz = w.nvz;
}

// Lane i's state in the columns as the state its Works' step starts from.
void motion_from_columns(const PairColumns& p, int i, Lane& l)
{
    load_motion(l.f, {p.x[0][i], p.y[0][i], p.z[0][i]}, {p.vx[0][i], p.vy[0][i], p.vz[0][i]});
    load_motion(l.s, {p.x[1][i], p.y[1][i], p.z[1][i]}, {p.vx[1][i], p.vy[1][i], p.vz[1][i]});
}

// The step lane i's Works made, into the columns.
void step_into_columns(PairColumns& p, int i, const Lane& l)
{
    const Work* const w[2] = {&l.f, &l.s};
    for (int b = 0; b < 2; ++b) {
        p.x[b][i] = w[b]->nx;
        p.y[b][i] = w[b]->ny;
        p.z[b][i] = w[b]->nz;
        p.vx[b][i] = w[b]->nvx;
        p.vy[b][i] = w[b]->nvy;
        p.vz[b][i] = w[b]->nvz;
        p.ax[b][i] = w[b]->ax;
        p.ay[b][i] = w[b]->ay;
        p.az[b][i] = w[b]->az;
    }
}

// Lane i of the columns made from its Lane as start() set it.
void fill_columns(PairColumns& p, int i, const Lane& l)
{
    const Work* const w[2] = {&l.f, &l.s};
    for (int b = 0; b < 2; ++b) {
        p.x[b][i] = w[b]->x;
        p.y[b][i] = w[b]->y;
        p.z[b][i] = w[b]->z;
        p.vx[b][i] = w[b]->vx;
        p.vy[b][i] = w[b]->vy;
        p.vz[b][i] = w[b]->vz;
        p.ax[b][i] = p.ay[b][i] = p.az[b][i] = 0;
        const double high = static_cast<double>(w[b]->other_neg_gm);
        p.gm_high[b][i] = high;
        p.gm_low[b][i] = static_cast<double>(w[b]->other_neg_gm - high);
    }
    p.dt[i] = l.c.dt;
    p.half_dt[i] = l.c.half_dt;
    p.radius2[i] = l.safe.radius2;
    p.depth_x[i] = l.safe.depth_x;
    p.depth_y[i] = l.safe.depth_y;
    p.depth_z[i] = l.safe.depth_z;
    p.least_depth[i] = l.safe.least_depth;
}

// Every column of lane `from` into lane `to`.
void move_columns(PairColumns& p, int from, int to)
{
    double(*const both[])[2][8] = {&p.x, &p.y, &p.z, &p.vx, &p.vy, &p.vz,
                                   &p.ax, &p.ay, &p.az, &p.gm_high, &p.gm_low};
    for (auto* c : both)
        for (int b = 0; b < 2; ++b)
            (*c)[b][to] = (*c)[b][from];
    double(*const one[])[8] = {&p.dt, &p.half_dt, &p.radius2, &p.depth_x, &p.depth_y,
                               &p.depth_z, &p.least_depth};
    for (auto* c : one)
        (*c)[to] = (*c)[from];
}

} // namespace

// The lanes; with the guarded step, their state is in the columns, and a
// Lane's Works hold a step made the x87 way or a pixel placed.
struct InterleavedPairs::Lanes {
    Lane lane[width];
    PairColumns columns;
};

namespace {

std::atomic<bool> guarded_wanted{true};

// The x87 lanes take up to five.
constexpr int x87_width = 5;

} // namespace

bool InterleavedPairs::available() { return can_truncate(); }

bool InterleavedPairs::guarded_available() { return available() && guarded_pairs_available(); }

void InterleavedPairs::use_guarded(bool on) { guarded_wanted.store(on, std::memory_order_relaxed); }

InterleavedPairs::InterleavedPairs()
    : lanes_(new Lanes),
      guarded_(guarded_available() && guarded_wanted.load(std::memory_order_relaxed))
{
}

int InterleavedPairs::capacity() const { return guarded_ ? guarded_width : x87_width; }

InterleavedPairs::~InterleavedPairs() = default;

bool InterleavedPairs::start(int lane, const SystemState& s, std::int32_t w, std::int32_t h)
{
    if (!available() || s.body_count != 2 || !s.bodies[0].active || !s.bodies[1].active)
        return false;
    // Counted by whole seconds, a step from 1 s on, towards a total that
    // the counter reaches without leaving 64 bits (so that nothing in the
    // clock can fault): the counter stays below the total exactly while it
    // stays below the total rounded up.
    const double dt = s.dt;
    if (!(dt >= 1 && dt < 0x1p53))
        return false;
    const double total = static_cast<double>(static_cast<ext>(dt) * s.steps);
    if (!(total > 0 && total <= 0x1p62))
        return false;

    // The view as the run sets it up, and the first pixels, checked: where
    // either would fault, the ordinary run faults the same way.
    PixelView view;
    try {
        setup_screen_map(view.map, 0, 0, w, h, 0.0, 0.0, s.xs, s.ys);
        view.rot = make_view_rotation(s.ox, s.oy, s.oz);
        view.xs = s.xs;
        view.ys = s.ys;
        for (std::int32_t i = 0; i < 2; ++i) {
            TBody b = s.bodies[i];
            b.pos = b.pos0;
            double wx, wy;
            std::int32_t px, py;
            project_body(view.rot, b, view.xs, view.ys, wx, wy);
            to_pixel(view.map, wx, wy, px, py);
        }
    } catch (const FloatingPointError&) {
        return false;
    }
    Lane& l = lanes_->lane[lane];
    l.turn_c = fill(l.c, view, dt);
    l.safe = safe_region(view);
    l.f.other_neg_gm = neg_gm_of(s.bodies[1].mass);
    l.s.other_neg_gm = neg_gm_of(s.bodies[0].mass);
    load_motion(l.f, s.bodies[0].pos0, s.bodies[0].vel0);
    load_motion(l.s, s.bodies[1].pos0, s.bodies[1].vel0);
    l.elapsed = 0;
    l.end = static_cast<std::int64_t>(std::ceil(total));
    l.whole_dt = std::floor(dt) == dt ? static_cast<std::int64_t>(dt) : 0;
    at_[lane][0] = s.bodies[0].pos0;
    at_[lane][1] = s.bodies[1].pos0;
    if (guarded_)
        fill_columns(lanes_->columns, lane, l);
    return true;
}

namespace {

// The counter after a step: a whole dt added in integers, any other added
// in extended precision and truncated toward zero (fisttp), as the run's
// clock does; neither can leave 64 bits here.
inline void tick(Lane& l)
{
    if (l.whole_dt) {
        l.elapsed += l.whole_dt;
        return;
    }
    std::int64_t next;
    __asm__("fildll %[e]\n\t"
            "faddl %[dt]\n\t"
            "fisttpll %[next]\n\t"
            : [next] "=m"(next)
            : [e] "m"(l.elapsed), [dt] "m"(l.c.dt)
            : "st");
    l.elapsed = next;
}

} // namespace

InterleavedPairs::Steps InterleavedPairs::guarded_step(int count)
{
    Lane* const lanes = lanes_->lane;
    PairColumns& p = lanes_->columns;
    const GuardedStep made = guarded_pair_step(p, (1u << count) - 1, lanes[0].c.light_limit);
    Steps out;
    for (int i = 0; i < count; ++i) {
        Lane& l = lanes[i];
        std::uint8_t bad = 0;
        if (made.flagged >> i & 1) {
            // The x87 step, from the state in the columns, and its pixels.
            ++redone_;
            motion_from_columns(p, i, l);
            step_lanes<1>(&l, &bad);
            if (!bad && !inside(l.f, l.safe))
                VX_PIXEL_OF(l, "%[f]", bad);
            if (!bad && !inside(l.s, l.safe))
                VX_PIXEL_OF(l, "%[s]", bad);
            if (!bad)
                step_into_columns(p, i, l);
        } else {
            if (made.outside >> i & 1) {
                l.f.nx = p.x[0][i], l.f.ny = p.y[0][i], l.f.nz = p.z[0][i];
                VX_PIXEL_OF(l, "%[f]", bad);
            }
            if (made.outside >> (8 + i) & 1) {
                l.s.nx = p.x[1][i], l.s.ny = p.y[1][i], l.s.nz = p.z[1][i];
                VX_PIXEL_OF(l, "%[s]", bad);
            }
        }
        if (bad) {
            out.flagged |= 1u << i;
            continue;
        }
        at_[i][0] = {p.x[0][i], p.y[0][i], p.z[0][i]};
        at_[i][1] = {p.x[1][i], p.y[1][i], p.z[1][i]};
        tick(l);
        if (l.elapsed >= l.end)
            out.ended |= 1u << i;
    }
    return out;
}

InterleavedPairs::Steps InterleavedPairs::step(int count)
{
    if (guarded_)
        return guarded_step(count);
    Lane* const lanes = lanes_->lane;
    std::uint8_t bad[width] = {};
    switch (count) {
        case 1: step_lanes<1>(lanes, bad); break;
        case 2: step_lanes<2>(lanes, bad); break;
        case 3: step_lanes<3>(lanes, bad); break;
        case 4: step_lanes<4>(lanes, bad); break;
        case 5: step_lanes<5>(lanes, bad); break;
        default: return {};
    }
    static_assert(x87_width == 5, "one case per width");
    Steps out;
    for (int i = 0; i < count; ++i) {
        Lane& l = lanes[i];
        if (!bad[i]) {
            if (!inside(l.f, l.safe))
                VX_PIXEL_OF(l, "%[f]", bad[i]);
            if (!inside(l.s, l.safe))
                VX_PIXEL_OF(l, "%[s]", bad[i]);
        }
        if (bad[i]) {
            out.flagged |= 1u << i;
            continue;
        }
        carry(l.f);
        carry(l.s);
        at_[i][0] = {l.f.x, l.f.y, l.f.z};
        at_[i][1] = {l.s.x, l.s.y, l.s.z};
        tick(l);
        if (l.elapsed >= l.end)
            out.ended |= 1u << i;
    }
    return out;
}

void InterleavedPairs::finish(int lane, SystemState& s) const
{
    TBody* const b = s.bodies.data();
    if (guarded_) {
        const PairColumns& p = lanes_->columns;
        for (int i = 0; i < 2; ++i) {
            b[i].pos = {p.x[i][lane], p.y[i][lane], p.z[i][lane]};
            b[i].vel = {p.vx[i][lane], p.vy[i][lane], p.vz[i][lane]};
            b[i].acc = {p.ax[i][lane], p.ay[i][lane], p.az[i][lane]};
        }
        return;
    }
    const Lane& l = lanes_->lane[lane];
    b[0].pos = {l.f.x, l.f.y, l.f.z};
    b[0].vel = {l.f.vx, l.f.vy, l.f.vz};
    b[0].acc = {l.f.ax, l.f.ay, l.f.az};
    b[1].pos = {l.s.x, l.s.y, l.s.z};
    b[1].vel = {l.s.vx, l.s.vy, l.s.vz};
    b[1].acc = {l.s.ax, l.s.ay, l.s.az};
}

void InterleavedPairs::move(int from, int to)
{
    std::memcpy(static_cast<void*>(&lanes_->lane[to]), &lanes_->lane[from], sizeof(Lane));
    if (guarded_)
        move_columns(lanes_->columns, from, to);
    at_[to][0] = at_[from][0];
    at_[to][1] = at_[from][1];
}

} // namespace vx
// clang-format on
