// SPDX-License-Identifier: MIT
// The pieces of x87 code that the fast steps are written in, one macro per
// formula, each rounding every value where the formula rounds it and
// nowhere else, and the names of the fields they address. Every piece
// starts and ends with an empty x87 stack, so that pieces of two chains can
// be interleaved freely. Private to the kernels' .cpp files: no header
// includes it.
//
// An offset is named once and checked against offsetof: VX_W(f) is Work's
// field f, VX_C(f) Constants' (the map's fields by their own names), VX_P(c)
// component c of a position the other body reads. They are strings, since
// one asm statement takes at most 30 operands and the two-body step
// addresses some 50 fields.
// The x87 code is laid out by hand, one instruction a line: clang-format leaves it.
// clang-format off
#pragma once

#include <cstddef>

#include "sim/x87/layout.h"

namespace vx::x87 {

// The value of an offset's digits, for the checks below.
constexpr std::size_t offset_value(const char* digits)
{
    std::size_t v = 0;
    for (; *digits; ++digits)
        v = 10 * v + static_cast<std::size_t>(*digits - '0');
    return v;
}

#define VX_W(f) VX_W_##f
#define VX_W_x "0"
#define VX_W_y "8"
#define VX_W_z "16"
#define VX_W_vx "24"
#define VX_W_vy "32"
#define VX_W_vz "40"
#define VX_W_dx "48"
#define VX_W_dy "56"
#define VX_W_dz "64"
#define VX_W_r2 "72"
#define VX_W_r3 "80"
#define VX_W_k "88"
#define VX_W_ax "96"
#define VX_W_ay "104"
#define VX_W_az "112"
#define VX_W_nx "120"
#define VX_W_ny "128"
#define VX_W_nz "136"
#define VX_W_nvx "144"
#define VX_W_nvy "152"
#define VX_W_nvz "160"
#define VX_W_s2 "168"
#define VX_W_t "176"
#define VX_W_y1 "184"
#define VX_W_z1 "192"
#define VX_W_x1 "200"
#define VX_W_g "208"
#define VX_W_z2 "216"
#define VX_W_x2 "224"
#define VX_W_y2 "232"
#define VX_W_wx "240"
#define VX_W_wy "248"
#define VX_W_px "256"
#define VX_W_py "264"
#define VX_W_other_neg_gm "272"
#define VX_W_tb "288"
#define VX_CHECK_W(f) static_assert(offset_value(VX_W(f)) == offsetof(Work, f), #f)
VX_CHECK_W(x);
VX_CHECK_W(y);
VX_CHECK_W(z);
VX_CHECK_W(vx);
VX_CHECK_W(vy);
VX_CHECK_W(vz);
VX_CHECK_W(dx);
VX_CHECK_W(dy);
VX_CHECK_W(dz);
VX_CHECK_W(r2);
VX_CHECK_W(r3);
VX_CHECK_W(k);
VX_CHECK_W(ax);
VX_CHECK_W(ay);
VX_CHECK_W(az);
VX_CHECK_W(nx);
VX_CHECK_W(ny);
VX_CHECK_W(nz);
VX_CHECK_W(nvx);
VX_CHECK_W(nvy);
VX_CHECK_W(nvz);
VX_CHECK_W(s2);
VX_CHECK_W(t);
VX_CHECK_W(y1);
VX_CHECK_W(z1);
VX_CHECK_W(x1);
VX_CHECK_W(g);
VX_CHECK_W(z2);
VX_CHECK_W(x2);
VX_CHECK_W(y2);
VX_CHECK_W(wx);
VX_CHECK_W(wy);
VX_CHECK_W(px);
VX_CHECK_W(py);
VX_CHECK_W(other_neg_gm);
VX_CHECK_W(tb);
#undef VX_CHECK_W

#define VX_C(f) VX_C_##f
#define VX_C_cos_a "0"
#define VX_C_sin_a "16"
#define VX_C_cos_b "32"
#define VX_C_sin_b "48"
#define VX_C_cos_c "64"
#define VX_C_sin_c "80"
#define VX_C_dt "96"
#define VX_C_half_dt "104"
#define VX_C_light_limit "112"
#define VX_C_xs "120"
#define VX_C_ys "128"
#define VX_C_pixel_limit "168"
#define VX_CHECK_C(f) static_assert(offset_value(VX_C(f)) == offsetof(Constants, f), #f)
VX_CHECK_C(cos_a);
VX_CHECK_C(sin_a);
VX_CHECK_C(cos_b);
VX_CHECK_C(sin_b);
VX_CHECK_C(cos_c);
VX_CHECK_C(sin_c);
VX_CHECK_C(dt);
VX_CHECK_C(half_dt);
VX_CHECK_C(light_limit);
VX_CHECK_C(xs);
VX_CHECK_C(ys);
VX_CHECK_C(pixel_limit);
#undef VX_CHECK_C
#define VX_C_scale_x "136"
#define VX_C_origin_x "144"
#define VX_C_scale_y "152"
#define VX_C_origin_y "160"
#define VX_CHECK_MAP(f)                                                                    \
    static_assert(offset_value(VX_C(f)) == offsetof(Constants, map) + offsetof(TScreenMap, f), #f)
VX_CHECK_MAP(scale_x);
VX_CHECK_MAP(origin_x);
VX_CHECK_MAP(scale_y);
VX_CHECK_MAP(origin_y);
#undef VX_CHECK_MAP

// The other body's new position, as its nx, ny, nz lie from nx on.
#define VX_P(c) VX_P_##c
#define VX_P_x "0"
#define VX_P_y "8"
#define VX_P_z "16"
static_assert(offset_value(VX_P(x)) == offsetof(Work, nx) - offsetof(Work, nx) &&
              offset_value(VX_P(y)) == offsetof(Work, ny) - offsetof(Work, nx) &&
              offset_value(VX_P(z)) == offsetof(Work, nz) - offsetof(Work, nx));

// In the pieces, B is the body's Work, O the other body's new position, C
// the Constants (%[c]); c is a component, x, y or z; FLAG names the byte that
// gets a bit set for anything that sends the step the careful way.

// dc = c - other's c, rounded.
#define VX_D(B, O, c)                                                                      \
    "fldl " VX_W(c) "(" B ")\n\t"                                                          \
    "fsubl " VX_P(c) "(" O ")\n\t"                                                         \
    "fstpl " VX_W(d##c) "(" B ")\n\t"

// r2 = (dx dx + dy dy) + dz dz, rounded; a dz of 0 adds an exact +0, so
// it is left out (the bodies of a flat system).
#define VX_R2(B)                                                                           \
    "fldl " VX_W(dx) "(" B ")\n\t"                                                         \
    "fmul %%st(0), %%st\n\t"                                                               \
    "fldl " VX_W(dy) "(" B ")\n\t"                                                         \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n\t"                                                                            \
    "movq " VX_W(dz) "(" B "), %%rax\n\t"                                                  \
    "addq %%rax, %%rax\n\t"                                                                \
    "jz 4f\n\t"                                                                            \
    "fldl " VX_W(dz) "(" B ")\n\t"                                                         \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n"                                                                              \
    "4:\n\t"                                                                               \
    "fstpl " VX_W(r2) "(" B ")\n\t"

// r3 = sqrt(r2) r2, rounded.
#define VX_R3(B)                                                                           \
    "fldl " VX_W(r2) "(" B ")\n\t"                                                         \
    "fsqrt\n\t"                                                                            \
    "fmull " VX_W(r2) "(" B ")\n\t"                                                        \
    "fstpl " VX_W(r3) "(" B ")\n\t"

// k = (-G m) / r3, rounded, 0 when r3 is 0; a non-finite r3 is bad.
#define VX_K(B, FLAG)                                                                      \
    "fldt " VX_W(other_neg_gm) "(" B ")\n\t"                                               \
    "fdivl " VX_W(r3) "(" B ")\n\t"                                                        \
    "fstpl " VX_W(k) "(" B ")\n\t"                                                         \
    "movq " VX_W(r3) "(" B "), %%rax\n\t"                                                  \
    "movq %%rax, %%rdx\n\t"                                                                \
    "andq %[mask], %%rdx\n\t"                                                              \
    "cmpq %[mask], %%rdx\n\t"                                                              \
    "sete %%dl\n\t"                                                                        \
    "orb %%dl, %b[" FLAG "]\n\t"                                                           \
    "addq %%rax, %%rax\n\t"                                                                \
    "jnz 1f\n\t"                                                                           \
    "movq $0, " VX_W(k) "(" B ")\n"                                                        \
    "1:\n\t"

// The pair term with the other body: d, r2, r3 and k, with room after each
// of dx, dy, dz, r2 and r3 for pieces of another chain.
#define VX_PULL(B, O, FLAG, AFTER_DX, AFTER_DY, AFTER_DZ, AFTER_R2, AFTER_R3)              \
    VX_D(B, O, x) AFTER_DX VX_D(B, O, y) AFTER_DY VX_D(B, O, z) AFTER_DZ                   \
    VX_R2(B) AFTER_R2                                                                      \
    VX_R3(B) AFTER_R3                                                                      \
    VX_K(B, FLAG)

// ac = k dc + 0, rounded: the body's only other term (its own adds k = 0
// times d = 0, which leaves a zero +0). Adding +0 changes k d only where it
// is a zero, k or d being 0: then ac is +0.
#define VX_ACC(B, c)                                                                       \
    "movq " VX_W(d##c) "(" B "), %%rax\n\t"                                                \
    "addq %%rax, %%rax\n\t"                                                                \
    "jz 2f\n\t"                                                                            \
    "movq " VX_W(k) "(" B "), %%rax\n\t"                                                   \
    "addq %%rax, %%rax\n\t"                                                                \
    "jz 2f\n\t"                                                                            \
    "fldl " VX_W(k) "(" B ")\n\t"                                                          \
    "fmull " VX_W(d##c) "(" B ")\n\t"                                                      \
    "fstpl " VX_W(a##c) "(" B ")\n\t"                                                      \
    "jmp 3f\n"                                                                             \
    "2:\n\t"                                                                               \
    "movq $0, " VX_W(a##c) "(" B ")\n"                                                     \
    "3:\n\t"

// The second body's own term comes after the other one: ac + 0, which
// keeps every ac but -0 (a pull below the smallest double), which is bad.
#define VX_NOT_MINUS_ZERO(B, c, FLAG)                                                      \
    "movabsq $0x8000000000000000, %%rdx\n\t"                                               \
    "cmpq %%rdx, " VX_W(a##c) "(" B ")\n\t"                                                \
    "sete %%dl\n\t"                                                                        \
    "orb %%dl, %b[" FLAG "]\n\t"

// One new position component: (vc dt + ((ac/2) dt) dt) + c, rounded, where
// (ac/2) dt is ac (dt/2): halving is exact in extended precision.
#define VX_POS(B, c)                                                                       \
    "fldl " VX_W(v##c) "(" B ")\n\t"                                                       \
    "fmull " VX_C(dt) "(%[c])\n\t"                                                         \
    "fldl " VX_W(a##c) "(" B ")\n\t"                                                       \
    "fmull " VX_C(half_dt) "(%[c])\n\t"                                                    \
    "fmull " VX_C(dt) "(%[c])\n\t"                                                         \
    "faddp\n\t"                                                                            \
    "faddl " VX_W(c) "(" B ")\n\t"                                                         \
    "fstpl " VX_W(n##c) "(" B ")\n\t"

// One new velocity component: ac dt + vc, rounded.
#define VX_VEL(B, c)                                                                       \
    "fldl " VX_W(a##c) "(" B ")\n\t"                                                       \
    "fmull " VX_C(dt) "(%[c])\n\t"                                                         \
    "faddl " VX_W(v##c) "(" B ")\n\t"                                                      \
    "fstpl " VX_W(nv##c) "(" B ")\n\t"

// s2 = (vx vx + vy vy) + vz vz of the new velocity, rounded.
#define VX_S2(B)                                                                           \
    "fldl " VX_W(nvx) "(" B ")\n\t"                                                        \
    "fmul %%st(0), %%st\n\t"                                                               \
    "fldl " VX_W(nvy) "(" B ")\n\t"                                                        \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n\t"                                                                            \
    "fldl " VX_W(nvz) "(" B ")\n\t"                                                        \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n\t"                                                                            \
    "fstpl " VX_W(s2) "(" B ")\n\t"

// A speed above light is bad (the careful way switches the body off, or
// faults): s2 at or above the light limit, or a NaN. s2 is never below +0,
// so as unsigned integers its bits compare as its values, and a NaN's are
// the highest.
#define VX_LIGHT(B, FLAG)                                                                  \
    "movq " VX_W(s2) "(" B "), %%rax\n\t"                                                  \
    "cmpq " VX_C(light_limit) "(%[c]), %%rax\n\t"                                          \
    "setae %%dl\n\t"                                                                       \
    "orb %%dl, %b[" FLAG "]\n\t"

// The halves of a turn by (COS, SIN) of coordinates A and B2 into FIRST and
// SECOND: first = round(round(c a) - s b2), then second = round(c b2 +
// round(s first)); T and g hold the inner roundings.
#define VX_TURN_1(B, COS, A, T)                                                            \
    "fldt " VX_C(COS) "(%[c])\n\t"                                                         \
    "fmull " VX_W(A) "(" B ")\n\t"                                                         \
    "fstpl " VX_W(T) "(" B ")\n\t"
#define VX_TURN_2(B, SIN, B2, T, FIRST)                                                    \
    "fldt " VX_C(SIN) "(%[c])\n\t"                                                         \
    "fmull " VX_W(B2) "(" B ")\n\t"                                                        \
    "fsubrl " VX_W(T) "(" B ")\n\t"                                                        \
    "fstpl " VX_W(FIRST) "(" B ")\n\t"
#define VX_TURN_3(B, SIN, FIRST)                                                           \
    "fldt " VX_C(SIN) "(%[c])\n\t"                                                         \
    "fmull " VX_W(FIRST) "(" B ")\n\t"                                                     \
    "fstpl " VX_W(g) "(" B ")\n\t"
#define VX_TURN_4(B, COS, B2, SECOND)                                                      \
    "fldt " VX_C(COS) "(%[c])\n\t"                                                         \
    "fmull " VX_W(B2) "(" B ")\n\t"                                                        \
    "faddl " VX_W(g) "(" B ")\n\t"                                                         \
    "fstpl " VX_W(SECOND) "(" B ")\n\t"

// About OX: y1, z1 from the new y, z; about OY: x1, z2 from the new x and
// z1; about OZ: x2, y2 from x1, y1. The first halves of the turns about OX
// and OY have slots of their own (t, tb), so that the second may start early.
#define VX_QA1(B) VX_TURN_1(B, cos_a, ny, t)
#define VX_QA2(B) VX_TURN_2(B, sin_a, nz, t, y1)
#define VX_QA3(B) VX_TURN_3(B, sin_a, y1)
#define VX_QA4(B) VX_TURN_4(B, cos_a, nz, z1)
#define VX_QB1(B) VX_TURN_1(B, cos_b, nx, tb)
#define VX_QB2(B) VX_TURN_2(B, sin_b, z1, tb, x1)
#define VX_QB3(B) VX_TURN_3(B, sin_b, x1)
#define VX_QB4(B) VX_TURN_4(B, cos_b, z1, z2)
#define VX_QC1(B) VX_TURN_1(B, cos_c, x1, t)
#define VX_QC2(B) VX_TURN_2(B, sin_c, y1, t, x2)
#define VX_QC3(B) VX_TURN_3(B, sin_c, x2)
#define VX_QC4(B) VX_TURN_4(B, cos_c, y1, y2)
#define VX_QC(B) VX_QC1(B) VX_QC2(B) VX_QC3(B) VX_QC4(B)

// d = z2 + ys; wx = round((xs X2) / d), wy = round((xs Y2) / d), where X2
// and Y2 are x2 and y2, or x1 and y1 where the turn about OZ is left out;
// a non-finite z2 is bad (an infinite d would hide in wx = wy = 0).
#define VX_DIVIDE(B, X2, Y2, FLAG)                                                         \
    "fldl " VX_W(z2) "(" B ")\n\t"                                                         \
    "faddl " VX_C(ys) "(%[c])\n\t"                                                         \
    "fldl " VX_W(X2) "(" B ")\n\t"                                                         \
    "fmull " VX_C(xs) "(%[c])\n\t"                                                         \
    "fdiv %%st(1), %%st\n\t"                                                               \
    "fstpl " VX_W(wx) "(" B ")\n\t"                                                        \
    "fldl " VX_W(Y2) "(" B ")\n\t"                                                         \
    "fmull " VX_C(xs) "(%[c])\n\t"                                                         \
    "fdiv %%st(1), %%st\n\t"                                                               \
    "fstpl " VX_W(wy) "(" B ")\n\t"                                                        \
    "fstp %%st(0)\n\t"                                                                     \
    "movq " VX_W(z2) "(" B "), %%rax\n\t"                                                  \
    "andq %[mask], %%rax\n\t"                                                              \
    "cmpq %[mask], %%rax\n\t"                                                              \
    "sete %%dl\n\t"                                                                        \
    "orb %%dl, %b[" FLAG "]\n\t"

// v on the stack, popped: truncated toward zero into the 8 bytes at DEST
// (of which to_pixel keeps the low 32 bits), by fisttp, which truncates
// whatever the rounding control says (SSE3: see can_truncate). %dl is 1 for
// ACCUMULATE unless |v| is below LIMIT, the double pixel_limit, where this
// is exact and to_pixel does not fault; a NaN compares unordered and counts.
#define VX_TRUNCATE(DEST, LIMIT, ACCUMULATE)                                               \
    "fld %%st(0)\n\t"                                                                      \
    "fabs\n\t"                                                                             \
    "fldl " LIMIT "\n\t"                                                                   \
    "fucomip %%st(1), %%st\n\t"                                                            \
    "fstp %%st(0)\n\t"                                                                     \
    "setbe %%dl\n\t"                                                                       \
    ACCUMULATE                                                                             \
    "fisttpll " DEST "\n\t"

// The pixel of world coordinate W as to_pixel makes it: v = scale W +
// origin (the map's fields SCALE and ORIGIN), truncated into P; bad where
// to_pixel may fault.
#define VX_PIXEL(B, W, SCALE, ORIGIN, P, FLAG)                                             \
    "fldl " VX_W(W) "(" B ")\n\t"                                                          \
    "fmull " VX_C(SCALE) "(%[c])\n\t"                                                      \
    "faddl " VX_C(ORIGIN) "(%[c])\n\t"                                                     \
    VX_TRUNCATE(VX_W(P) "(" B ")", VX_C(pixel_limit) "(%[c])", "orb %%dl, %b[" FLAG "]\n\t")
#define VX_PIXEL_X(B, FLAG) VX_PIXEL(B, wx, scale_x, origin_x, px, FLAG)
#define VX_PIXEL_Y(B, FLAG) VX_PIXEL(B, wy, scale_y, origin_y, py, FLAG)

// Pieces of the small systems' step, where each pair term has a Work T of
// its own, the moving body's state and pull are in its Work A, and O is
// the other body's position.

// dc = A's c - other's c, rounded, into T.
#define VX_D_OF(T, A, O, c)                                                                \
    "fldl " VX_W(c) "(" A ")\n\t"                                                          \
    "fsubl " VX_P(c) "(" O ")\n\t"                                                         \
    "fstpl " VX_W(d##c) "(" T ")\n\t"

// The pull's first term, k dc + 0 rounded, into A's ac: as VX_ACC.
#define VX_FIRST_TERM(T, A, c)                                                             \
    "movq " VX_W(d##c) "(" T "), %%rax\n\t"                                                \
    "addq %%rax, %%rax\n\t"                                                                \
    "jz 2f\n\t"                                                                            \
    "movq " VX_W(k) "(" T "), %%rax\n\t"                                                   \
    "addq %%rax, %%rax\n\t"                                                                \
    "jz 2f\n\t"                                                                            \
    "fldl " VX_W(k) "(" T ")\n\t"                                                          \
    "fmull " VX_W(d##c) "(" T ")\n\t"                                                      \
    "fstpl " VX_W(a##c) "(" A ")\n\t"                                                      \
    "jmp 3f\n"                                                                             \
    "2:\n\t"                                                                               \
    "movq $0, " VX_W(a##c) "(" A ")\n"                                                     \
    "3:\n\t"

// A later term: ac = k dc + ac, rounded.
#define VX_NEXT_TERM(T, A, c)                                                              \
    "fldl " VX_W(k) "(" T ")\n\t"                                                          \
    "fmull " VX_W(d##c) "(" T ")\n\t"                                                      \
    "faddl " VX_W(a##c) "(" A ")\n\t"                                                      \
    "fstpl " VX_W(a##c) "(" A ")\n\t"

} // namespace vx::x87
// clang-format on
