// The pieces of x87 code that the fast steps are written in: the layouts
// they read and write at fixed offsets (Constants, Work), and one macro per
// formula that rounds each value where the formula rounds it and nowhere
// else. Every piece starts and ends with an empty x87 stack, so that pieces
// of two chains can be interleaved freely.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sim/body.h"
#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/projection.h"

namespace vx::x87 {

inline constexpr std::uint64_t exponent_mask = 0x7FF0000000000000u;

// What the x87 code reads besides the bodies: the view's sines and cosines,
// then the doubles. Offsets are fixed, for the code below.
struct alignas(16) Constants {
    ext cos_a, sin_a, cos_b, sin_b, cos_c, sin_c;
    double dt, half_dt; // half_dt = dt / 2, exactly
    double light_limit; // see light_limit()
    double xs, ys;
    TScreenMap map;
    double pixel_limit; // 2^62: see VX_TRUNCATE
};
static_assert(offsetof(Constants, cos_a) == 0 && offsetof(Constants, sin_a) == 16 &&
              offsetof(Constants, cos_b) == 32 && offsetof(Constants, sin_b) == 48 &&
              offsetof(Constants, cos_c) == 64 && offsetof(Constants, sin_c) == 80 &&
              offsetof(Constants, dt) == 96 && offsetof(Constants, half_dt) == 104 &&
              offsetof(Constants, light_limit) == 112 && offsetof(Constants, xs) == 120 &&
              offsetof(Constants, ys) == 128 && offsetof(Constants, map) == 136 &&
              offsetof(Constants, pixel_limit) == 168);

// One body as the x87 code works on it: its state, then every value the
// formulas round, in the order they are formed, and the other body's -G m.
struct alignas(16) Work {
    double x, y, z, vx, vy, vz;      // 0: the state the step starts from
    double dx, dy, dz, r2, r3, k;    // 48: the pair term with the other body
    double ax, ay, az;               // 96: the pull
    double nx, ny, nz, nvx, nvy, nvz; // 120: the new position and velocity
    double s2;                       // 168: the square of the new speed
    double t, y1, z1, x1, g, z2, x2, y2; // 176: the projection's turns
    double wx, wy;                   // 240: the world-plane point
    std::int64_t px, py;             // 256: the new pixel, in the low 32 bits
    ext other_neg_gm;                // 272
    double tb;                       // 288: the turn about OY's round(c x)
};
static_assert(offsetof(Work, dx) == 48 && offsetof(Work, ax) == 96 && offsetof(Work, nx) == 120 &&
              offsetof(Work, nvx) == 144 && offsetof(Work, s2) == 168 &&
              offsetof(Work, t) == 176 && offsetof(Work, y1) == 184 &&
              offsetof(Work, z1) == 192 && offsetof(Work, x1) == 200 &&
              offsetof(Work, g) == 208 && offsetof(Work, z2) == 216 &&
              offsetof(Work, x2) == 224 && offsetof(Work, y2) == 232 &&
              offsetof(Work, wx) == 240 && offsetof(Work, wy) == 248 &&
              offsetof(Work, px) == 256 && offsetof(Work, py) == 264 &&
              offsetof(Work, other_neg_gm) == 272 &&
              offsetof(Work, tb) == 288);

// In the pieces, B is the body's Work, O the other body's position (x, y,
// z at 0, 8, 16), C the Constants; FLAG names the byte that gets a bit set
// for anything that sends the step the careful way.

// d = body - other, each component rounded.
#define VX_D(B, O, off, to)                                                                \
    "fldl " off "(" B ")\n\t"                                                              \
    "fsubl " off "(" O ")\n\t"                                                             \
    "fstpl " to "(" B ")\n\t"

// r2 = (dx dx + dy dy) + dz dz, rounded; a dz of 0 adds an exact +0, so
// it is left out (the bodies of a flat system).
#define VX_R2(B)                                                                           \
    "fldl 48(" B ")\n\t"                                                                   \
    "fmul %%st(0), %%st\n\t"                                                               \
    "fldl 56(" B ")\n\t"                                                                   \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n\t"                                                                            \
    "movq 64(" B "), %%rax\n\t"                                                            \
    "addq %%rax, %%rax\n\t"                                                                \
    "jz 4f\n\t"                                                                            \
    "fldl 64(" B ")\n\t"                                                                   \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n"                                                                              \
    "4:\n\t"                                                                               \
    "fstpl 72(" B ")\n\t"

// r3 = sqrt(r2) r2, rounded.
#define VX_R3(B)                                                                           \
    "fldl 72(" B ")\n\t"                                                                   \
    "fsqrt\n\t"                                                                            \
    "fmull 72(" B ")\n\t"                                                                  \
    "fstpl 80(" B ")\n\t"

// k = (-G m) / r3, rounded, 0 when r3 is 0; a non-finite r3 is bad.
#define VX_K(B, FLAG)                                                                      \
    "fldt 272(" B ")\n\t"                                                                  \
    "fdivl 80(" B ")\n\t"                                                                  \
    "fstpl 88(" B ")\n\t"                                                                  \
    "movq 80(" B "), %%rax\n\t"                                                            \
    "movq %%rax, %%rdx\n\t"                                                                \
    "andq %[mask], %%rdx\n\t"                                                              \
    "cmpq %[mask], %%rdx\n\t"                                                              \
    "sete %%dl\n\t"                                                                        \
    "orb %%dl, %b[" FLAG "]\n\t"                                                           \
    "addq %%rax, %%rax\n\t"                                                                \
    "jnz 1f\n\t"                                                                           \
    "movq $0, 88(" B ")\n"                                                                 \
    "1:\n\t"

// acc = k d + 0 for one component, rounded: the body's only other term
// (its own adds k = 0 times d = 0, which leaves a zero +0). Adding +0
// changes k d only where it is a zero, k or d being 0: then acc is +0.
#define VX_ACC(B, d, a)                                                                    \
    "movq " d "(" B "), %%rax\n\t"                                                         \
    "addq %%rax, %%rax\n\t"                                                                \
    "jz 2f\n\t"                                                                            \
    "movq 88(" B "), %%rax\n\t"                                                            \
    "addq %%rax, %%rax\n\t"                                                                \
    "jz 2f\n\t"                                                                            \
    "fldl 88(" B ")\n\t"                                                                   \
    "fmull " d "(" B ")\n\t"                                                               \
    "fstpl " a "(" B ")\n\t"                                                               \
    "jmp 3f\n"                                                                             \
    "2:\n\t"                                                                               \
    "movq $0, " a "(" B ")\n"                                                              \
    "3:\n\t"

// The second body's own term comes after the other one: acc + 0, which
// keeps every acc but -0 (a pull below the smallest double), which is bad.
#define VX_NOT_MINUS_ZERO(B, a, FLAG)                                                      \
    "movabsq $0x8000000000000000, %%rdx\n\t"                                               \
    "cmpq %%rdx, " a "(" B ")\n\t"                                                         \
    "sete %%dl\n\t"                                                                        \
    "orb %%dl, %b[" FLAG "]\n\t"

// One position component: (v dt + ((a/2) dt) dt) + p, rounded, where
// (a/2) dt is a (dt/2): halving is exact in extended precision.
#define VX_POS(B, p, v, a, to)                                                             \
    "fldl " v "(" B ")\n\t"                                                                \
    "fmull 96(%[c])\n\t"                                                                   \
    "fldl " a "(" B ")\n\t"                                                                \
    "fmull 104(%[c])\n\t"                                                                  \
    "fmull 96(%[c])\n\t"                                                                   \
    "faddp\n\t"                                                                            \
    "faddl " p "(" B ")\n\t"                                                               \
    "fstpl " to "(" B ")\n\t"

// One velocity component: a dt + v, rounded.
#define VX_VEL(B, v, a, to)                                                                \
    "fldl " a "(" B ")\n\t"                                                                \
    "fmull 96(%[c])\n\t"                                                                   \
    "faddl " v "(" B ")\n\t"                                                               \
    "fstpl " to "(" B ")\n\t"

// s2 = (vx vx + vy vy) + vz vz of the new velocity, rounded.
#define VX_S2(B)                                                                           \
    "fldl 144(" B ")\n\t"                                                                  \
    "fmul %%st(0), %%st\n\t"                                                               \
    "fldl 152(" B ")\n\t"                                                                  \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n\t"                                                                            \
    "fldl 160(" B ")\n\t"                                                                  \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n\t"                                                                            \
    "fstpl 168(" B ")\n\t"

// A speed above light is bad (the careful way switches the body off, or
// faults): s2 at or above the light limit, or a NaN. s2 is never below +0,
// so as unsigned integers its bits compare as its values, and a NaN's are
// the highest.
#define VX_LIGHT(B, FLAG)                                                                  \
    "movq 168(" B "), %%rax\n\t"                                                           \
    "cmpq 112(%[c]), %%rax\n\t"                                                            \
    "setae %%dl\n\t"                                                                       \
    "orb %%dl, %b[" FLAG "]\n\t"

// The halves of a turn by (c, s) at C offsets COS and SIN, of coordinates
// A and B' into FIRST and SECOND: first = round(round(c a) - s b'), then
// second = round(c b' + round(s first)); T and g (208) hold the inner
// roundings.
#define VX_TURN_1(B, COS, A, T)                                                            \
    "fldt " COS "(%[c])\n\t"                                                               \
    "fmull " A "(" B ")\n\t"                                                               \
    "fstpl " T "(" B ")\n\t"
#define VX_TURN_2(B, SIN, B2, T, FIRST)                                                    \
    "fldt " SIN "(%[c])\n\t"                                                               \
    "fmull " B2 "(" B ")\n\t"                                                              \
    "fsubrl " T "(" B ")\n\t"                                                              \
    "fstpl " FIRST "(" B ")\n\t"
#define VX_TURN_3(B, SIN, FIRST)                                                           \
    "fldt " SIN "(%[c])\n\t"                                                               \
    "fmull " FIRST "(" B ")\n\t"                                                           \
    "fstpl 208(" B ")\n\t"
#define VX_TURN_4(B, COS, B2, SECOND)                                                      \
    "fldt " COS "(%[c])\n\t"                                                               \
    "fmull " B2 "(" B ")\n\t"                                                              \
    "faddl 208(" B ")\n\t"                                                                 \
    "fstpl " SECOND "(" B ")\n\t"

// About OX: y1, z1 from the new y, z; about OY: x1, z2 from the new x and
// z1; about OZ: x2, y2 from x1, y1. The first halves of the turns about OX
// and OY have slots of their own, so that the second may start early.
#define VX_QA1(B) VX_TURN_1(B, "0", "128", "176")
#define VX_QA2(B) VX_TURN_2(B, "16", "136", "176", "184")
#define VX_QA3(B) VX_TURN_3(B, "16", "184")
#define VX_QA4(B) VX_TURN_4(B, "0", "136", "192")
#define VX_QB1(B) VX_TURN_1(B, "32", "120", "288")
#define VX_QB2(B) VX_TURN_2(B, "48", "192", "288", "200")
#define VX_QB3(B) VX_TURN_3(B, "48", "200")
#define VX_QB4(B) VX_TURN_4(B, "32", "192", "216")
#define VX_QC1(B) VX_TURN_1(B, "64", "200", "176")
#define VX_QC2(B) VX_TURN_2(B, "80", "184", "176", "224")
#define VX_QC3(B) VX_TURN_3(B, "80", "224")
#define VX_QC4(B) VX_TURN_4(B, "64", "184", "232")

// d = z2 + ys; wx = round((xs x2) / d), wy = round((xs y2) / d), with x2
// and y2 at X2 and Y2; a non-finite z2 is bad (an infinite d would hide in
// wx = wy = 0).
#define VX_DIVIDE(B, X2, Y2, FLAG)                                                         \
    "fldl 216(" B ")\n\t"                                                                  \
    "faddl 128(%[c])\n\t"                                                                  \
    "fldl " X2 "(" B ")\n\t"                                                               \
    "fmull 120(%[c])\n\t"                                                                  \
    "fdiv %%st(1), %%st\n\t"                                                               \
    "fstpl 240(" B ")\n\t"                                                                 \
    "fldl " Y2 "(" B ")\n\t"                                                               \
    "fmull 120(%[c])\n\t"                                                                  \
    "fdiv %%st(1), %%st\n\t"                                                               \
    "fstpl 248(" B ")\n\t"                                                                 \
    "fstp %%st(0)\n\t"                                                                     \
    "movq 216(" B "), %%rax\n\t"                                                           \
    "andq %[mask], %%rax\n\t"                                                              \
    "cmpq %[mask], %%rax\n\t"                                                              \
    "sete %%dl\n\t"                                                                        \
    "orb %%dl, %b[" FLAG "]\n\t"

// v on the stack, popped: truncated toward zero into the 8 bytes at DEST
// (of which to_pixel keeps the low 32 bits), by fisttp, which truncates
// whatever the rounding control says (SSE3: see can_truncate). %dl is 1 for
// ACCUMULATE unless |v| is below LIMIT, a double 2^62, where this is exact
// and to_pixel does not fault; a NaN compares unordered and counts.
#define VX_TRUNCATE(DEST, LIMIT, ACCUMULATE)                                               \
    "fld %%st(0)\n\t"                                                                      \
    "fabs\n\t"                                                                             \
    "fldl " LIMIT "\n\t"                                                                   \
    "fucomip %%st(1), %%st\n\t"                                                            \
    "fstp %%st(0)\n\t"                                                                     \
    "setbe %%dl\n\t"                                                                       \
    ACCUMULATE                                                                             \
    "fisttpll " DEST "\n\t"

// Whether this processor has fisttp (every x86-64 one since 2005); where
// not, the fast ways that place pixels are not taken.
inline bool can_truncate()
{
    static const bool has = __builtin_cpu_supports("sse3");
    return has;
}

// The pixel of world coordinate W as to_pixel makes it: v = scale W +
// origin (map fields at C offsets S and O), truncated into P; bad where
// to_pixel may fault.
#define VX_PIXEL(B, W, S, O, P, FLAG)                                                      \
    "fldl " W "(" B ")\n\t"                                                                \
    "fmull " S "(%[c])\n\t"                                                                \
    "faddl " O "(%[c])\n\t"                                                                \
    VX_TRUNCATE(P "(" B ")", "168(%[c])", "orb %%dl, %b[" FLAG "]\n\t")

// The smallest double whose extended square root exceeds light_speed: a
// square of speed s2 is faster than light, sqrt(s2) > light_speed, exactly
// when s2 is at or above it (the rounded root only grows with s2). Found
// with the very root the formulas take, so that the test needs none.
inline double light_limit()
{
    double t = light_speed * light_speed;
    while (fp::sqrt(t) > light_speed)
        t = std::nextafter(t, 0.0);
    while (!(fp::sqrt(t) > light_speed))
        t = std::nextafter(t, HUGE_VAL);
    return t;
}

// The constants of a view (and of a step by dt); true when the turn about
// OZ must be made (it is left out where it turns nothing).
inline bool fill(Constants& c, const PixelView& view, double dt)
{
    c.cos_a = view.rot.cos_a;
    c.sin_a = view.rot.sin_a;
    c.cos_b = view.rot.cos_b;
    c.sin_b = view.rot.sin_b;
    c.cos_c = view.rot.cos_c;
    c.sin_c = view.rot.sin_c;
    c.dt = dt;
    c.half_dt = dt / 2;
    c.light_limit = light_limit();
    c.xs = view.xs;
    c.ys = view.ys;
    c.map = view.map;
    c.pixel_limit = 0x1p62;
    return !turns_nothing(view.rot.cos_c, view.rot.sin_c);
}

} // namespace vx::x87
