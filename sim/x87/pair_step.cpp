// SPDX-License-Identifier: MIT
// The x87 code is laid out by hand, one instruction a line: clang-format leaves it.
// clang-format off
#include "sim/x87/pair_step.h"

#include <cstddef>

#include "sim/physics.h"
#include "sim/x87/pieces.h"

namespace vx {

namespace {

using namespace x87;

// The pull's three components, and the step's: each the same formula.
#define VX_ACC3(B) VX_ACC(B, x) VX_ACC(B, y) VX_ACC(B, z)
#define VX_POS3(B) VX_POS(B, x) VX_POS(B, y) VX_POS(B, z)
#define VX_VEL3(B) VX_VEL(B, x) VX_VEL(B, y) VX_VEL(B, z)

// The first body's pull and step, from where the second stands.
#define VX_FIRST(B, O, FLAG)                                                               \
    VX_PULL(B, O, FLAG, , , , , )                                                          \
    VX_ACC3(B)                                                                             \
    VX_POS3(B)                                                                             \
    VX_VEL3(B)                                                                             \
    VX_S2(B)                                                                               \
    VX_LIGHT(B, FLAG)

#define VX_MINUS_ZERO_TESTS(B, FLAG)                                                       \
    VX_NOT_MINUS_ZERO(B, x, FLAG)                                                          \
    VX_NOT_MINUS_ZERO(B, y, FLAG)                                                          \
    VX_NOT_MINUS_ZERO(B, z, FLAG)
#define VX_NO_TESTS(B, FLAG)

// One body's pull and step (flags to PF; TESTS after the pull) with, piece
// by piece, another body's projection (flags to QF), where the view turns
// nothing about OZ (x2 and y2 are then x1 and y1). The order of the pieces
// is the fastest found for the built-in system: the projection's first
// turn starts once the pull has formed r2.
#define VX_WITH_PIXEL(S, O, PF, TESTS, F, QF)                                              \
    VX_PULL(S, O, PF, , , , VX_QA1(F), VX_QB1(F))                                          \
    VX_QA2(F)                                                                              \
    VX_ACC(S, x)                                                                           \
    VX_QA3(F)                                                                              \
    VX_ACC(S, y)                                                                           \
    VX_QA4(F)                                                                              \
    VX_ACC(S, z)                                                                           \
    TESTS(S, PF)                                                                           \
    VX_QB2(F)                                                                              \
    VX_POS(S, x)                                                                           \
    VX_QB3(F)                                                                              \
    VX_POS(S, y)                                                                           \
    VX_POS(S, z)                                                                           \
    VX_QB4(F)                                                                              \
    VX_VEL(S, x)                                                                           \
    VX_VEL(S, y)                                                                           \
    VX_DIVIDE(F, x1, y1, QF)                                                               \
    VX_VEL(S, z)                                                                           \
    VX_S2(S)                                                                               \
    VX_PIXEL_X(F, QF)                                                                      \
    VX_LIGHT(S, PF)                                                                        \
    VX_PIXEL_Y(F, QF)

// The same with the turn about OZ, its pieces spread as measured best there.
#define VX_WITH_PIXEL_TURNED(S, O, PF, TESTS, F, QF)                                       \
    VX_PULL(S, O, PF, VX_QA1(F), VX_QB1(F), VX_QA2(F), VX_QA3(F), VX_QA4(F))               \
    VX_ACC(S, x)                                                                           \
    VX_QB2(F)                                                                              \
    VX_ACC(S, y)                                                                           \
    VX_QB3(F)                                                                              \
    VX_ACC(S, z)                                                                           \
    TESTS(S, PF)                                                                           \
    VX_QB4(F)                                                                              \
    VX_POS(S, x)                                                                           \
    VX_QC(F)                                                                               \
    VX_POS(S, y)                                                                           \
    VX_DIVIDE(F, x2, y2, QF)                                                               \
    VX_POS(S, z)                                                                           \
    VX_VEL(S, x)                                                                           \
    VX_PIXEL_X(F, QF)                                                                      \
    VX_VEL(S, y)                                                                           \
    VX_VEL(S, z)                                                                           \
    VX_PIXEL_Y(F, QF)                                                                      \
    VX_S2(S)                                                                               \
    VX_LIGHT(S, PF)

// The first body's new state as the state its next step starts from.
#define VX_COPY(F, G, from, to)                                                            \
    "movq " VX_W(from) "(" F "), %%rax\n\t"                                                \
    "movq %%rax, " VX_W(to) "(" G ")\n\t"
#define VX_CARRY(F, G)                                                                     \
    VX_COPY(F, G, nx, x)                                                                   \
    VX_COPY(F, G, ny, y)                                                                   \
    VX_COPY(F, G, nz, z)                                                                   \
    VX_COPY(F, G, nvx, vx)                                                                 \
    VX_COPY(F, G, nvy, vy)                                                                 \
    VX_COPY(F, G, nvz, vz)

// A step from the second body on (the first has moved, into F): its pull
// and step with the first's projection, then the first body's next step
// (into G, flags to `ahead`) with the second's projection.
#define VX_FROM_SECOND(WITH_PIXEL)                                                         \
    WITH_PIXEL("%[s]", "%[fp]", "bad", VX_MINUS_ZERO_TESTS, "%[f]", "bad")                 \
    VX_CARRY("%[f]", "%[g]")                                                               \
    WITH_PIXEL("%[g]", "%[sp]", "ahead", VX_NO_TESTS, "%[s]", "bad")

#define VX_OPERANDS                                                                        \
    : [bad] "+q"(bad), [ahead] "+q"(ahead)                                                 \
    : [f] "r"(&f), [s] "r"(&s), [g] "r"(&g), [fp] "r"(&f.nx), [sp] "r"(&s.nx), [c] "r"(&c), \
      [mask] "r"(exponent_mask)                                                            \
    : "rax", "rcx", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)",       \
      "st(5)", "st(6)", "st(7)"

// The step in x87 code, with the first body's next step worked out ahead
// into g: bit 0 of the result is set when the careful way must take this
// step, bit 1 when the step ahead is of no use. With `from_second` the
// first body has already moved (into f).
std::uint32_t steps_and_pixels(Work& f, Work& s, Work& g, const Constants& c, bool turn_c,
                               bool from_second)
{
    std::uint8_t bad = 0, ahead = 0;
    if (from_second) {
        if (turn_c)
            __asm__ volatile(VX_FROM_SECOND(VX_WITH_PIXEL_TURNED) VX_OPERANDS);
        else
            __asm__ volatile(VX_FROM_SECOND(VX_WITH_PIXEL) VX_OPERANDS);
    } else {
        if (turn_c)
            __asm__ volatile(VX_FIRST("%[f]", "%[s]", "bad")
                                 VX_FROM_SECOND(VX_WITH_PIXEL_TURNED) VX_OPERANDS);
        else
            __asm__ volatile(VX_FIRST("%[f]", "%[s]", "bad")
                                 VX_FROM_SECOND(VX_WITH_PIXEL) VX_OPERANDS);
    }
    return (bad != 0 ? 1u : 0u) | (ahead != 0 ? 2u : 0u);
}


} // namespace

struct PairStepper::Scratch {
    Constants c;
    Work work[3];
};

bool PairStepper::takes(double dt) { return dt / 2 * 2 == dt && can_truncate(); }

PairStepper::PairStepper(const PixelView& view, double dt, double first_mass,
                         double second_mass)
    : scratch_(new Scratch)
{
    // Each Work holds the pull of the body the other one is.
    scratch_->work[0].other_neg_gm = neg_gm_of(second_mass);
    scratch_->work[1].other_neg_gm = scratch_->work[0].other_neg_gm;
    scratch_->work[2].other_neg_gm = neg_gm_of(first_mass);
    turn_c_ = fill(scratch_->c, view, dt);
}

PairStepper::~PairStepper() = default;

bool PairStepper::step(TBody& first, TBody& second, std::int32_t px[2], std::int32_t py[2])
{
    Work& f = scratch_->work[first_];
    Work& s = scratch_->work[2];
    Work& g = scratch_->work[1 - first_];
    const bool from_second = ahead_;
    if (!from_second)
        load_motion(f, first.pos, first.vel);
    load_motion(s, second.pos, second.vel);
    const std::uint32_t result = steps_and_pixels(f, s, g, scratch_->c, turn_c_, from_second);

    if (result & 1) {
        ahead_ = false;
        return false;
    }
    first.acc = {f.ax, f.ay, f.az};
    first.pos = {f.nx, f.ny, f.nz};
    first.vel = {f.nvx, f.nvy, f.nvz};
    second.acc = {s.ax, s.ay, s.az};
    second.pos = {s.nx, s.ny, s.nz};
    second.vel = {s.nvx, s.nvy, s.nvz};
    px[0] = static_cast<std::int32_t>(f.px);
    py[0] = static_cast<std::int32_t>(f.py);
    px[1] = static_cast<std::int32_t>(s.px);
    py[1] = static_cast<std::int32_t>(s.py);
    ahead_ = (result & 2) == 0;
    first_ = 1 - first_;
    return true;
}

} // namespace vx
// clang-format on
