/*
 * Steps two bodies and works out both their pixels in x87 inline assembly, interleaving one body's
 * pull and step with the other's projection so that the processor can overlap them. PairStepper
 * loads the bodies into Work records, runs steps_and_pixels and copies the results back only when
 * the step was not flagged. Each run also makes the first body's next step, which the following
 * call picks up unless it was flagged. PixelPlacer runs the projection pieces alone for a single
 * position. Both classes keep their constants and Work records in a Scratch that successive calls
 * overwrite.
 */
#include "sim/pair_step.h"

#include <cstddef>

#include "sim/physics.h"
#include "sim/x87_pieces.h"

namespace vx {

namespace {

using namespace x87;

// The first body's pull and step, from where the second stands.
#define VX_FIRST(B, O, FLAG)                                                               \
    VX_D(B, O, "0", "48")                                                                  \
    VX_D(B, O, "8", "56")                                                                  \
    VX_D(B, O, "16", "64")                                                                 \
    VX_R2(B)                                                                               \
    VX_R3(B)                                                                               \
    VX_K(B, FLAG)                                                                          \
    VX_ACC(B, "48", "96")                                                                  \
    VX_ACC(B, "56", "104")                                                                 \
    VX_ACC(B, "64", "112")                                                                 \
    VX_POS(B, "0", "24", "96", "120")                                                      \
    VX_POS(B, "8", "32", "104", "128")                                                     \
    VX_POS(B, "16", "40", "112", "136")                                                    \
    VX_VEL(B, "24", "96", "144")                                                           \
    VX_VEL(B, "32", "104", "152")                                                          \
    VX_VEL(B, "40", "112", "160")                                                          \
    VX_S2(B)                                                                               \
    VX_LIGHT(B, FLAG)

// Covers the three acceleration slots that the VX_ACC pieces write, so it has to come after the
// third of them. VX_FROM_SECOND passes it for the second body's pull only.
#define VX_MINUS_ZERO_TESTS(B, FLAG)                                                       \
    VX_NOT_MINUS_ZERO(B, "96", FLAG)                                                       \
    VX_NOT_MINUS_ZERO(B, "104", FLAG)                                                      \
    VX_NOT_MINUS_ZERO(B, "112", FLAG)
// Takes the same parameters as VX_MINUS_ZERO_TESTS, so either can be passed as TESTS; this one
// adds nothing to the assembly text.
#define VX_NO_TESTS(B, FLAG)

// One body's pull and step (flags to PF; TESTS after the pull) with, piece
// by piece, another body's projection (flags to QF), where the view turns
// nothing about OZ (x2 and y2 are then x1 and y1). The order of the pieces
// is the fastest found for the built-in system: the projection's first
// turn starts once the pull has formed r2.
#define VX_WITH_PIXEL(S, O, PF, TESTS, F, QF)                                              \
    VX_D(S, O, "0", "48")                                                                  \
    VX_D(S, O, "8", "56")                                                                  \
    VX_D(S, O, "16", "64")                                                                 \
    VX_R2(S)                                                                               \
    VX_QA1(F)                                                                              \
    VX_R3(S)                                                                               \
    VX_QB1(F)                                                                              \
    VX_K(S, PF)                                                                            \
    VX_QA2(F)                                                                              \
    VX_ACC(S, "48", "96")                                                                  \
    VX_QA3(F)                                                                              \
    VX_ACC(S, "56", "104")                                                                 \
    VX_QA4(F)                                                                              \
    VX_ACC(S, "64", "112")                                                                 \
    TESTS(S, PF)                                                                           \
    VX_QB2(F)                                                                              \
    VX_POS(S, "0", "24", "96", "120")                                                      \
    VX_QB3(F)                                                                              \
    VX_POS(S, "8", "32", "104", "128")                                                     \
    VX_POS(S, "16", "40", "112", "136")                                                    \
    VX_QB4(F)                                                                              \
    VX_VEL(S, "24", "96", "144")                                                           \
    VX_VEL(S, "32", "104", "152")                                                          \
    VX_DIVIDE(F, "200", "184", QF)                                                         \
    VX_VEL(S, "40", "112", "160")                                                          \
    VX_S2(S)                                                                               \
    VX_PIXEL(F, "240", "136", "144", "256", QF)                                            \
    VX_LIGHT(S, PF)                                                                        \
    VX_PIXEL(F, "248", "152", "160", "264", QF)

// The same with the turn about OZ, its pieces spread as measured best there.
#define VX_WITH_PIXEL_TURNED(S, O, PF, TESTS, F, QF)                                       \
    VX_D(S, O, "0", "48")                                                                  \
    VX_QA1(F)                                                                              \
    VX_D(S, O, "8", "56")                                                                  \
    VX_QB1(F)                                                                              \
    VX_D(S, O, "16", "64")                                                                 \
    VX_QA2(F)                                                                              \
    VX_R2(S)                                                                               \
    VX_QA3(F)                                                                              \
    VX_R3(S)                                                                               \
    VX_QA4(F)                                                                              \
    VX_K(S, PF)                                                                            \
    VX_ACC(S, "48", "96")                                                                  \
    VX_QB2(F)                                                                              \
    VX_ACC(S, "56", "104")                                                                 \
    VX_QB3(F)                                                                              \
    VX_ACC(S, "64", "112")                                                                 \
    TESTS(S, PF)                                                                           \
    VX_QB4(F)                                                                              \
    VX_POS(S, "0", "24", "96", "120")                                                      \
    VX_QC1(F) VX_QC2(F) VX_QC3(F) VX_QC4(F)                                                \
    VX_POS(S, "8", "32", "104", "128")                                                     \
    VX_DIVIDE(F, "224", "232", QF)                                                         \
    VX_POS(S, "16", "40", "112", "136")                                                    \
    VX_VEL(S, "24", "96", "144")                                                           \
    VX_PIXEL(F, "240", "136", "144", "256", QF)                                            \
    VX_VEL(S, "32", "104", "152")                                                          \
    VX_VEL(S, "40", "112", "160")                                                          \
    VX_PIXEL(F, "248", "152", "160", "264", QF)                                            \
    VX_S2(S)                                                                               \
    VX_LIGHT(S, PF)

// The first body's new state as the state its next step starts from.
#define VX_COPY(F, G, off, to)                                                             \
    "movq " off "(" F "), %%rax\n\t"                                                       \
    "movq %%rax, " to "(" G ")\n\t"
// Position goes from 120-136 to 0-16 and velocity from 144-160 to 24-40. This must run before the
// first piece of G's step, which reads those slots. The acceleration is not carried, because the
// next pull forms it afresh. Plain 64-bit moves through rax keep the bits exactly and leave the
// x87 stack alone.
#define VX_CARRY(F, G)                                                                     \
    VX_COPY(F, G, "120", "0")                                                              \
    VX_COPY(F, G, "128", "8")                                                              \
    VX_COPY(F, G, "136", "16")                                                             \
    VX_COPY(F, G, "144", "24")                                                             \
    VX_COPY(F, G, "152", "32")                                                             \
    VX_COPY(F, G, "160", "40")

// A step from the second body on (the first has moved, into F): its pull
// and step with the first's projection, then the first body's next step
// (into G, flags to `ahead`) with the second's projection.
#define VX_FROM_SECOND(WITH_PIXEL)                                                         \
    WITH_PIXEL("%[s]", "%[fp]", "bad", VX_MINUS_ZERO_TESTS, "%[f]", "bad")                 \
    VX_CARRY("%[f]", "%[g]")                                                               \
    WITH_PIXEL("%[g]", "%[sp]", "ahead", VX_NO_TESTS, "%[s]", "bad")

// The flags are read-write operands, so the zeros set in C++ survive when no piece raises them. fp
// and sp point at the new positions, which lets offsets 0, 8 and 16 reach a moved body just as
// they reach a start state. The pieces write through pointers that are only inputs here, so the
// "memory" clobber is what tells the compiler that the records change. All eight x87 registers are
// listed so that it keeps no value of its own there.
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
    // Two flags keep the steps apart: `bad` gathers this step and both of its pixels, `ahead` only
    // the first body's next step. The second body's pixel is worked out alongside that next step
    // but still reports to `bad`, since it belongs to this one.
    std::uint8_t bad = 0, ahead = 0;
    if (from_second) {
        if (turn_c)
            __asm__ volatile(VX_FROM_SECOND(VX_WITH_PIXEL_TURNED) VX_OPERANDS);
        else
            __asm__ volatile(VX_FROM_SECOND(VX_WITH_PIXEL) VX_OPERANDS);
    } else {
        // The first body is pulled from the second's start position, then the second from the
        // first's new position. This order is part of the result, and the step ahead keeps to it
        // by reading the second's new position.
        if (turn_c)
            __asm__ volatile(VX_FIRST("%[f]", "%[s]", "bad")
                                 VX_FROM_SECOND(VX_WITH_PIXEL_TURNED) VX_OPERANDS);
        else
            __asm__ volatile(VX_FIRST("%[f]", "%[s]", "bad")
                                 VX_FROM_SECOND(VX_WITH_PIXEL) VX_OPERANDS);
    }
    // With bad = 0 and ahead = 1 the result is 2: this step stands, but the next one must load the
    // first body again.
    return (bad != 0 ? 1u : 0u) | (ahead != 0 ? 2u : 0u);
}

// Fills only the state a step starts from. The acceleration is left out because the step computes
// it, and the masses because they entered other_neg_gm at construction.
void load_state(Work& w, const TBody& b)
{
    w.x = b.pos.x;
    w.y = b.pos.y;
    w.z = b.pos.z;
    w.vx = b.vel.x;
    w.vy = b.vel.y;
    w.vz = b.vel.z;
}

// One pixel alone, the turn about OZ left out where TURN_C is VX_NO_TURN.
#define VX_TURN_C(B) VX_QC1(B) VX_QC2(B) VX_QC3(B) VX_QC4(B)
#define VX_NO_TURN(B)
// X2 and Y2 name the slots that the division reads: 224 and 232 after the turn about OZ, 200 and
// 184 when TURN_C is empty and those later slots are never filled. The two choices must therefore
// be changed together.
#define VX_PIXEL_ALONE(TURN_C, X2, Y2)                                                     \
    VX_QA1("%[w]") VX_QB1("%[w]") VX_QA2("%[w]") VX_QA3("%[w]") VX_QA4("%[w]")             \
    VX_QB2("%[w]") VX_QB3("%[w]") VX_QB4("%[w]") TURN_C("%[w]")                            \
    VX_DIVIDE("%[w]", X2, Y2, "bad")                                                       \
    VX_PIXEL("%[w]", "240", "136", "144", "256", "bad")                                    \
    VX_PIXEL("%[w]", "248", "152", "160", "264", "bad")                                    \
    : [bad] "+q"(bad)                                                                      \
    : [w] "r"(&w), [c] "r"(&c), [mask] "r"(exponent_mask)                                  \
    : "rax", "rcx", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)",       \
      "st(5)", "st(6)", "st(7)"

} // namespace

// Working memory reused by every place() call, so one PixelPlacer cannot serve two threads at the
// same time.
struct PixelPlacer::Scratch {
    Constants c;
    Work w;
};

// fill writes the view's constants into the Scratch and returns whether the turn about OZ is
// needed, so scratch_ has to be initialised before turn_c_. The time step is given as 0 because
// nothing is stepped here.
PixelPlacer::PixelPlacer(const PixelView& view)
    : scratch_(new Scratch), turn_c_(fill(scratch_->c, view, 0)), usable_(can_truncate())
{
}

// Defined here, after Scratch, because the type must be complete where its deletion is compiled.
PixelPlacer::~PixelPlacer() = default;

// Returns false, with px and py untouched, when the x87 way cannot be used or a piece flagged the
// position; the caller then has to find the pixel by other means.
bool PixelPlacer::place(const Vec3& pos, std::int32_t& px, std::int32_t& py)
{
    Work& w = scratch_->w;
    const Constants& c = scratch_->c;
    if (!usable_)
        return false;
    // The projection pieces read the new-position slots, as they do within a step, so the position
    // goes there and not into x, y and z.
    w.nx = pos.x;
    w.ny = pos.y;
    w.nz = pos.z;
    std::uint8_t bad = 0;
    if (turn_c_)
        __asm__ volatile(VX_PIXEL_ALONE(VX_TURN_C, "224", "232"));
    else
        __asm__ volatile(VX_PIXEL_ALONE(VX_NO_TURN, "200", "184"));
    // Tested before the results are read, because after a flag the pixel slots hold nothing of
    // use.
    if (bad != 0)
        return false;
    px = static_cast<std::int32_t>(w.px);
    py = static_cast<std::int32_t>(w.py);
    return true;
}

// work[2] is the second body's. work[0] and work[1] take turns for the first body: one holds its
// current step while the other receives the step ahead.
struct PairStepper::Scratch {
    Constants c;
    Work work[3];
};

// True only when halving dt loses nothing. A dt of 1 passes, as 0.5 * 2 is 1; the smallest
// subnormal fails, as its half rounds to 0; a NaN fails because it equals nothing.
bool PairStepper::takes(double dt) { return dt / 2 * 2 == dt && can_truncate(); }

PairStepper::PairStepper(const PixelView& view, double dt, double first_mass,
                         double second_mass)
    : scratch_(new Scratch)
{
    // Each Work holds the pull of the body the other one is.
    scratch_->work[0].other_neg_gm = static_cast<ext>(neg_gravity) * second_mass;
    // Either record can hold the first body's step, so both need the same factor; with only one
    // set, every other step would use a wrong pull.
    scratch_->work[1].other_neg_gm = scratch_->work[0].other_neg_gm;
    // The masses are crossed over: the second body's record takes the first body's mass, since
    // that is what pulls it. The cast makes the product an extended one.
    scratch_->work[2].other_neg_gm = static_cast<ext>(neg_gravity) * first_mass;
    turn_c_ = fill(scratch_->c, view, dt);
}

PairStepper::~PairStepper() = default;

// Moves both bodies by one step and gives their pixels, index 0 for the first body. On false the
// bodies, px and py are unchanged, and the caller must make this step the careful way. After a
// true return the first body's next step may already be done, so the caller must not alter `first`
// before the next call: the change would not be seen.
bool PairStepper::step(TBody& first, TBody& second, std::int32_t px[2], std::int32_t py[2])
{
    Work& f = scratch_->work[first_];
    Work& s = scratch_->work[2];
    Work& g = scratch_->work[1 - first_];
    const bool from_second = ahead_;
    if (!from_second)
        load_state(f, first);
    // The second body is never worked out ahead, so it is loaded on every call.
    load_state(s, second);
    const std::uint32_t result = steps_and_pixels(f, s, g, scratch_->c, turn_c_, from_second);

    // The records may be half valid now, and the step ahead was built on this one. Clearing ahead_
    // makes the next call load the first body from its TBody, as the careful way left it.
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
    // A flagged step ahead is simply dropped: this step's results still count, and the next call
    // makes the first body's step again, this time reporting to `bad`.
    ahead_ = (result & 2) == 0;
    // Swaps the first body's two records, so that this call's g is the next call's f. With first_
    // = 0, f was work[0] and g work[1]; the next call has them the other way round. The swap does
    // no harm when ahead_ is false, because load_state then refills the start state.
    first_ = 1 - first_;
    return true;
}

} // namespace vx
