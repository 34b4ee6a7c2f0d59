// SPDX-License-Identifier: MIT
// The x87 code is laid out by hand, one instruction a line: clang-format leaves it.
// clang-format off
#include "sim/x87/pair_terms.h"

#include "sim/x87/pieces.h"
#include "sim/x87/sum_link.h"
#include "sim/x87/sum_link_guard.h"

namespace vx::pass {

// The fields of Source (VX_S) and Term (VX_T) as the pass addresses them,
// each checked against offsetof, and the offset of the pair k entries on
// (VX_PAIR): the two arrays advance together, one entry an iteration.
#define VX_S(f) VX_S_##f
#define VX_S_x "0"
#define VX_S_y "8"
#define VX_S_z "16"
#define VX_S_mass "24"
#define VX_T(f) VX_T_##f
#define VX_T_dx "0"
#define VX_T_dy "8"
#define VX_T_dz "16"
#define VX_T_k "24"
#define VX_T_r2 "32"
#define VX_T_r3 "40"
#define VX_STRIDE "48"
#define VX_PAIR(k) #k "*" VX_STRIDE
using x87::offset_value;
static_assert(offset_value(VX_S(x)) == offsetof(Source, x) &&
              offset_value(VX_S(y)) == offsetof(Source, y) &&
              offset_value(VX_S(z)) == offsetof(Source, z) &&
              offset_value(VX_S(mass)) == offsetof(Source, mass));
static_assert(offset_value(VX_T(dx)) == offsetof(Term, dx) &&
              offset_value(VX_T(dy)) == offsetof(Term, dy) &&
              offset_value(VX_T(dz)) == offsetof(Term, dz) &&
              offset_value(VX_T(k)) == offsetof(Term, k) &&
              offset_value(VX_T(r2)) == offsetof(Term, r2) &&
              offset_value(VX_T(r3)) == offsetof(Term, r3));
static_assert(offset_value(VX_STRIDE) == sizeof(Source) &&
              offset_value(VX_STRIDE) == sizeof(Term));

// Stage A of the pair at offset P: one component of d rounded into the term
// (x, y, z on the stack at st(1) .. st(3) once the source's is loaded),
// then r2; stage B: r3 = sqrt(r2) r2.
#define VX_PASS_D(P, c, st)                                                                \
    "fldl " P "+" VX_S(c) "(%[s])\n\t"                                                     \
    "fsubr %%st(" #st "), %%st\n\t"                                                        \
    "fstpl " P "+" VX_T(d##c) "(%[o])\n\t"
#define VX_PASS_SQUARE(P, c)                                                               \
    "fldl " P "+" VX_T(d##c) "(%[o])\n\t"                                                  \
    "fmul %%st(0), %%st\n\t"
#define VX_PASS_A(P)                                                                       \
    VX_PASS_D(P, x, 1)                                                                     \
    VX_PASS_D(P, y, 2)                                                                     \
    VX_PASS_D(P, z, 3)                                                                     \
    VX_PASS_SQUARE(P, x)                                                                   \
    VX_PASS_SQUARE(P, y)                                                                   \
    "faddp\n\t"                                                                            \
    VX_PASS_SQUARE(P, z)                                                                   \
    "faddp\n\t"                                                                            \
    "fstpl " P "+" VX_T(r2) "(%[o])\n\t"
#define VX_PASS_B(P)                                                                       \
    "fldl " P "+" VX_T(r2) "(%[o])\n\t"                                                    \
    "fsqrt\n\t"                                                                            \
    "fmull " P "+" VX_T(r2) "(%[o])\n\t"                                                   \
    "fstpl " P "+" VX_T(r3) "(%[o])\n\t"

// The sum of the body before: ac = dc k + ac, rounded, with ac at offset
// A in acc; VX_PASS_SUMS_X87 is three of these.
#define VX_PASS_SUM(A, c)                                                                  \
    "fldl " VX_T(d##c) "(%[u])\n\t"                                                        \
    "fmull " VX_T(k) "(%[u])\n\t"                                                          \
    "faddl " #A "+%[acc]\n\t"                                                              \
    "fstpl " #A "+%[acc]\n\t"
#define VX_PASS_SUMS_X87 VX_PASS_SUM(0, x) VX_PASS_SUM(8, y) VX_PASS_SUM(16, z)

// The same sums as the guarded FMA link of sum_link_guard.h, the three
// components in ymm7's lanes 0 to 2 (lane 3 stays 0, its d being 0), the
// guard's constants in ymm8 to ymm13: f into ymm7, acc kept in ymm2, then
// the guard's flags in ymm3; a flagged link is done again by the x87 from
// acc. The chain is the one FMA into ymm7.
#define VX_PASS_SUMS_FMA_WITH(LOAD_D)                                                      \
    LOAD_D                                                 /* d */                              \
    "vbroadcastsd " VX_T(k) "(%[u]), %%ymm1\n\t"      /* k */                              \
    "vmovapd %%ymm7, %%ymm2\n\t"                                                           \
    "vfmadd231pd %%ymm0, %%ymm1, %%ymm7\n\t"          /* f = k d + acc */                  \
    "vsubpd %%ymm7, %%ymm2, %%ymm3\n\t"               /* g = acc - f */                    \
    "vsubpd %%ymm2, %%ymm3, %%ymm4\n\t"               /* back = g - acc */                 \
    "vsubpd %%ymm4, %%ymm3, %%ymm5\n\t"                                                    \
    "vsubpd %%ymm5, %%ymm2, %%ymm5\n\t"               /* acc - (g - back) */               \
    "vaddpd %%ymm4, %%ymm7, %%ymm4\n\t"               /* f + back */                       \
    "vsubpd %%ymm4, %%ymm5, %%ymm5\n\t"               /* err: g + err = acc - f */         \
    "vandpd %%ymm9, %%ymm3, %%ymm6\n\t"               /* |g| */                            \
    "vfmadd231pd %%ymm0, %%ymm1, %%ymm3\n\t"          /* k d + g */                        \
    "vaddpd %%ymm5, %%ymm3, %%ymm3\n\t"               /* rho */                            \
    "vandpd %%ymm9, %%ymm7, %%ymm4\n\t"               /* |f| */                            \
    "vaddpd %%ymm4, %%ymm6, %%ymm6\n\t"               /* |g| + |f| */                      \
    "vandpd %%ymm9, %%ymm3, %%ymm3\n\t"               /* |rho| */                          \
    "vfmadd231pd %%ymm11, %%ymm6, %%ymm3\n\t"         /* + 2^-63 (|g| + |f|) */            \
    "vmulpd %%ymm12, %%ymm4, %%ymm4\n\t"                                                   \
    "vandpd %%ymm10, %%ymm4, %%ymm4\n\t"              /* half the gap below |f| */         \
    "vcmppd $21, %%ymm4, %%ymm3, %%ymm3\n\t"          /* not below it (or a NaN) */        \
    "vtestpd %%ymm8, %%ymm3\n\t"                      /* in lanes x, y, z */               \
    "jz 8f\n\t"                                                                            \
    "vmovupd %%ymm2, %[acc]\n\t"                                                           \
    VX_PASS_SUMS_X87                                                                       \
    "vmovupd %[acc], %%ymm7\n"                                                              \
    "8:\n\t"
// d into ymm0 with lane 3 cleared: in one load, or, where its components
// were stored in this pass (not yet in the cache, the store of k just
// after them), in one load each, as they were stored.
#define VX_PASS_LOAD_D_WHOLE "vandpd (%[u]), %%ymm8, %%ymm0\n\t"
#define VX_PASS_LOAD_D_PARTS                                                               \
    "vmovsd " VX_T(dx) "(%[u]), %%xmm0\n\t"                                                \
    "vmovhpd " VX_T(dy) "(%[u]), %%xmm0, %%xmm0\n\t"                                       \
    "vmovsd " VX_T(dz) "(%[u]), %%xmm3\n\t"                                                \
    "vinsertf128 $1, %%xmm3, %%ymm0, %%ymm0\n\t"
#define VX_PASS_SUMS_FMA VX_PASS_SUMS_FMA_WITH(VX_PASS_LOAD_D_WHOLE)
#define VX_PASS_SUMS_FMA_SAME_ROW VX_PASS_SUMS_FMA_WITH(VX_PASS_LOAD_D_PARTS)
// Before and after the FMA pass: acc and the guard's constants into
// registers, acc back.
#define VX_PASS_FMA_BEGIN                                                                  \
    "vmovupd %[acc], %%ymm7\n\t"                                                           \
    "vmovapd %[g_xyz], %%ymm8\n\t"                                                         \
    "vmovapd %[g_abs], %%ymm9\n\t"                                                         \
    "vmovapd %[g_top], %%ymm10\n\t"                                                        \
    "vmovapd %[g_margin], %%ymm11\n\t"                                                     \
    "vmovapd %[g_gap], %%ymm12\n\t"
#define VX_PASS_FMA_END "vmovupd %%ymm7, %[acc]\n\tvzeroupper\n\t"

// The sums of two terms at once, for processors with AVX-512F: the first
// iteration of a pair only chains f1 = k1 d1 + acc (d1 in ymm0, k1 in
// ymm1, acc kept in ymm2), the second chains f2 = k2 d2 + f1 into ymm7
// and then guards both links in one set of 8-lane operations, as
// sum_link.cpp's sum_fma_wide does: (acc, f1) in zmm2, (f1, f2) in zmm6,
// k in zmm1, d in zmm0, the lanes 3 and 7 left out by the mask in k2. A
// pair with any link flagged is done again by the x87 from acc, the first
// term's at u - 48.
#define VX_PASS_SUMS_WIDE_FIRST                                                            \
    VX_PASS_LOAD_D_WHOLE                                                                   \
    "vbroadcastsd " VX_T(k) "(%[u]), %%ymm1\n\t"                                           \
    "vmovapd %%ymm7, %%ymm2\n\t"                                                           \
    "vfmadd231pd %%ymm0, %%ymm1, %%ymm7\n\t"          /* f1 = k1 d1 + acc */               \
    "vmovapd %%ymm7, %%ymm5\n\t"
#define VX_PASS_SUM_BEFORE(A, c)                                                           \
    "fldl " VX_T(d##c) "-" VX_STRIDE "(%[u])\n\t"                                          \
    "fmull " VX_T(k) "-" VX_STRIDE "(%[u])\n\t"                                            \
    "faddl " #A "+%[acc]\n\t"                                                              \
    "fstpl " #A "+%[acc]\n\t"
#define VX_PASS_SUMS_WIDE_SECOND                                                           \
    "vandpd (%[u]), %%ymm8, %%ymm3\n\t"               /* d2 */                             \
    "vbroadcastsd " VX_T(k) "(%[u]), %%ymm4\n\t"      /* k2 */                             \
    "vfmadd231pd %%ymm3, %%ymm4, %%ymm7\n\t"          /* f2 = k2 d2 + f1 */                \
    "vinsertf64x4 $1, %%ymm3, %%zmm0, %%zmm0\n\t"                                          \
    "vinsertf64x4 $1, %%ymm4, %%zmm1, %%zmm1\n\t"                                          \
    "vinsertf64x4 $1, %%ymm5, %%zmm2, %%zmm2\n\t"     /* a = (acc, f1) */                  \
    "vinsertf64x4 $1, %%ymm7, %%zmm5, %%zmm6\n\t"     /* f = (f1, f2) */                   \
    "vsubpd %%zmm6, %%zmm2, %%zmm3\n\t"               /* g = a - f */                      \
    "vsubpd %%zmm2, %%zmm3, %%zmm4\n\t"               /* back = g - a */                   \
    "vsubpd %%zmm4, %%zmm3, %%zmm5\n\t"                                                    \
    "vsubpd %%zmm5, %%zmm2, %%zmm5\n\t"               /* a - (g - back) */                 \
    "vaddpd %%zmm4, %%zmm6, %%zmm4\n\t"               /* f + back */                       \
    "vsubpd %%zmm4, %%zmm5, %%zmm5\n\t"               /* err: g + err = a - f */           \
    "vpandq %%zmm9, %%zmm3, %%zmm13\n\t"              /* |g| */                            \
    "vfmadd231pd %%zmm0, %%zmm1, %%zmm3\n\t"          /* k d + g */                        \
    "vaddpd %%zmm5, %%zmm3, %%zmm3\n\t"               /* rho */                            \
    "vpandq %%zmm9, %%zmm6, %%zmm4\n\t"               /* |f| */                            \
    "vaddpd %%zmm4, %%zmm13, %%zmm13\n\t"             /* |g| + |f| */                      \
    "vpandq %%zmm9, %%zmm3, %%zmm3\n\t"               /* |rho| */                          \
    "vfmadd231pd %%zmm11, %%zmm13, %%zmm3\n\t"        /* + 2^-63 (|g| + |f|) */            \
    "vmulpd %%zmm12, %%zmm4, %%zmm4\n\t"                                                   \
    "vpandq %%zmm10, %%zmm4, %%zmm4\n\t"              /* half the gap below |f| */         \
    "vcmppd $21, %%zmm4, %%zmm3, %%k1%{%%k2%}\n\t"    /* not below it, lanes x, y, z */    \
    "kortestw %%k1, %%k1\n\t"                                                              \
    "jz 8f\n\t"                                                                            \
    "vmovupd %%ymm2, %[acc]\n\t"                                                           \
    VX_PASS_SUM_BEFORE(0, x) VX_PASS_SUM_BEFORE(8, y) VX_PASS_SUM_BEFORE(16, z)            \
    VX_PASS_SUMS_X87                                                                       \
    "vmovupd %[acc], %%ymm7\n"                                                             \
    "8:\n\t"
// Before the wide pass: VX_PASS_FMA_BEGIN, the 8-lane constants and the
// mask of the lanes x, y, z.
#define VX_PASS_WIDE_BEGIN                                                                 \
    VX_PASS_FMA_BEGIN                                                                      \
    "vbroadcastsd %[g_abs], %%zmm9\n\t"                                                    \
    "vbroadcastsd %[g_top], %%zmm10\n\t"                                                   \
    "vbroadcastsd %[g_margin], %%zmm11\n\t"                                                \
    "vbroadcastsd %[g_gap], %%zmm12\n\t"                                                   \
    "movl $0x77, %%eax\n\t"                                                                \
    "kmovw %%eax, %%k2\n\t"

// One iteration of the pass, ending with `left` counted down: A for the
// pair four ahead, B for the pair two ahead, then C and the sums SUMS.
#define VX_PASS_ITERATION(SUMS)                                                            \
    VX_PASS_A(VX_PAIR(4))                                                                  \
    VX_PASS_B(VX_PAIR(2))                                                                  \
    /* C for this pair: k = (-G m) / r3, 0 when r3 is 0; keep the */                       \
    /* highest r3 bits (r3 is never below +0: only a NaN has the sign). */                 \
    "fldl " VX_S(mass) "(%[s])\n\t"                                                        \
    "fmull %[neg_g]\n\t"                                                                   \
    "fdivl " VX_T(r3) "(%[o])\n\t"                                                         \
    "fstpl " VX_T(k) "(%[o])\n\t"                                                          \
    "movq " VX_T(r3) "(%[o]), %%rax\n\t"                                                   \
    "cmpq %%rax, %[high]\n\t"                                                              \
    "cmovbq %%rax, %[high]\n\t"                                                            \
    "addq %%rax, %%rax\n\t"                                                                \
    "jnz 2f\n\t"                                                                           \
    "movq $0, " VX_T(k) "(%[o])\n"                                                         \
    "2:\n\t"                                                                               \
    SUMS                                                                                   \
    "addq $" VX_STRIDE ", %[s]\n\t"                                                        \
    "addq $" VX_STRIDE ", %[o]\n\t"                                                        \
    "addq $" VX_STRIDE ", %[u]\n\t"                                                        \
    "decq %[left]\n\t"

// Before the first iteration: A for the first four pairs, B for the first two.
#define VX_PASS_START                                                                      \
    "fldl %[z]\n\t"                                                                        \
    "fldl %[y]\n\t"                                                                        \
    "fldl %[x]\n\t"                                                                        \
    VX_PASS_A(VX_PAIR(0)) VX_PASS_A(VX_PAIR(1)) VX_PASS_B(VX_PAIR(0))                      \
    VX_PASS_A(VX_PAIR(2)) VX_PASS_A(VX_PAIR(3)) VX_PASS_B(VX_PAIR(1))

#define VX_PASS_ONE(S, piece) VX_PASS_ITERATION(S) piece
#define VX_PASS_WITH_PIXEL(S, TURN_C, X2, Y2)                                              \
    VX_PASS_ONE(S, VX_QA1("%[w]")) VX_PASS_ONE(S, VX_QB1("%[w]"))                          \
    VX_PASS_ONE(S, VX_QA2("%[w]")) VX_PASS_ONE(S, VX_QA3("%[w]"))                          \
    VX_PASS_ONE(S, VX_QA4("%[w]")) VX_PASS_ONE(S, VX_QB2("%[w]"))                          \
    VX_PASS_ONE(S, VX_QB3("%[w]")) VX_PASS_ONE(S, VX_QB4("%[w]")) TURN_C                   \
    VX_PASS_ONE(S, VX_DIVIDE("%[w]", X2, Y2, "pbad"))                                      \
    VX_PASS_ONE(S, VX_PIXEL_X("%[w]", "pbad"))                                             \
    VX_PASS_ONE(S, VX_PIXEL_Y("%[w]", "pbad"))
#define VX_PASS_TURN_C(S)                                                                  \
    VX_PASS_ONE(S, VX_QC1("%[w]")) VX_PASS_ONE(S, VX_QC2("%[w]"))                          \
    VX_PASS_ONE(S, VX_QC3("%[w]")) VX_PASS_ONE(S, VX_QC4("%[w]"))
#define VX_PASS_LOOP(S)                                                                    \
    "1:\n\t" VX_PASS_ITERATION(S) "jnz 1b\n\t"                                              \
    "fstp %%st(0)\n\t"                                                                     \
    "fstp %%st(0)\n\t"                                                                     \
    "fstp %%st(0)\n\t"
// VX_PASS_LOOP with the sums two terms at a time: one iteration with the
// one-link sums first where the count left is odd.
#define VX_PASS_LOOP_WIDE                                                                  \
    "testq $1, %[left]\n\t"                                                                \
    "jz 3f\n\t"                                                                            \
    VX_PASS_ITERATION(VX_PASS_SUMS_FMA)                                                    \
    "3:\n\t"                                                                               \
    "testq %[left], %[left]\n\t"                                                           \
    "jz 4f\n"                                                                              \
    "1:\n\t"                                                                               \
    VX_PASS_ITERATION(VX_PASS_SUMS_WIDE_FIRST)                                             \
    VX_PASS_ITERATION(VX_PASS_SUMS_WIDE_SECOND)                                            \
    "jnz 1b\n"                                                                             \
    "4:\n\t"                                                                               \
    "fstp %%st(0)\n\t"                                                                     \
    "fstp %%st(0)\n\t"                                                                     \
    "fstp %%st(0)\n\t"
#define VX_PASS_OPERANDS                                                                   \
    : [s] "+r"(s), [o] "+r"(o), [u] "+r"(u), [left] "+r"(left), [high] "+r"(highest),     \
      [acc] "+m"(acc), [pbad] "+q"(pixel_bad)                                                \
    : [x] "m"(x), [y] "m"(y), [z] "m"(z), [mask] "m"(exponent_mask), [neg_g] "m"(neg_gravity), \
      [w] "r"(pixel), [c] "r"(view), [g_abs] "m"(guard_constants.abs),                       \
      [g_top] "m"(guard_constants.top), [g_xyz] "m"(guard_constants.xyz),                    \
      [g_margin] "m"(guard_constants.margin), [g_gap] "m"(guard_constants.gap)                                                       \
    : "rax", "rcx", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", \
      "st(6)", "st(7)", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", \
      "xmm8", "xmm9", "xmm10", "xmm11", "xmm12"
// The pass with the sums SUMS, looped by LOOP, between BEGIN and END.
#define VX_PASS_RUN_WITH(SUMS, LOOP, BEGIN, END, OPERANDS)                                 \
    if (!pixel)                                                                            \
        __asm__ volatile(BEGIN VX_PASS_START LOOP END OPERANDS);                           \
    else if (turn_c)                                                                       \
        __asm__ volatile(BEGIN VX_PASS_START VX_PASS_WITH_PIXEL(                           \
            SUMS, VX_PASS_TURN_C(SUMS), x2, y2) LOOP END OPERANDS);                        \
    else                                                                                   \
        __asm__ volatile(BEGIN VX_PASS_START VX_PASS_WITH_PIXEL(                           \
            SUMS, , x1, y1) LOOP END OPERANDS);
#define VX_PASS_RUN(SUMS, BEGIN, END)                                                      \
    VX_PASS_RUN_WITH(SUMS, VX_PASS_LOOP(SUMS), BEGIN, END, VX_PASS_OPERANDS)
// VX_PASS_OPERANDS with the registers the wide sums also use.
#define VX_PASS_OPERANDS_WIDE VX_PASS_OPERANDS, "xmm13", "k1", "k2"

namespace {

// fused_pass with the sums two terms at a time, in AVX-512F code chosen at
// run time (the build does not assume it).
__attribute__((target("avx512f,avx,fma"))) void fused_pass_wide(
    const Source*& s, Term*& o, const Term*& u, std::uint64_t& left, std::uint64_t& highest,
    double (&sums)[4], double x, double y, double z, x87::Work* pixel,
    const x87::Constants* view, bool turn_c, std::uint8_t& pixel_bad)
{
    // A local, addressed by the frame: every assembler reads "8+-48(%rsp)",
    // and clang's does not read "8+(%rbx)", the form of a reference.
    double acc[4] = {sums[0], sums[1], sums[2], sums[3]};
    VX_PASS_RUN_WITH(VX_PASS_SUMS_FMA, VX_PASS_LOOP_WIDE, VX_PASS_WIDE_BEGIN, VX_PASS_FMA_END,
                     VX_PASS_OPERANDS_WIDE)
    for (int c = 0; c < 4; ++c)
        sums[c] = acc[c];
}

} // namespace

bool fused_pass(double x, double y, double z, const Source* src, std::size_t na,
                                  Term* out, const Term* sums, double& ax, double& ay, double& az,
                                  x87::Work* pixel, const x87::Constants* view, bool turn_c,
                                  std::uint8_t& pixel_bad)
{
    // r3's bits as unsigned integers: the highest is an infinity or a NaN
    // where any r3 is not finite.
    std::uint64_t highest = 0;
    std::uint64_t left = na;
    const Source* s = src;
    Term* o = out;
    const Term* u = sums;
    // In a local, so that even unoptimised code has registers enough; lane
    // 3 for the FMA code's fourth lane.
    double acc[4] = {ax, ay, az, 0};
    if (fma_links() && wide_links()) {
        fused_pass_wide(s, o, u, left, highest, acc, x, y, z, pixel, view, turn_c, pixel_bad);
    } else if (fma_links()) {
        VX_PASS_RUN(VX_PASS_SUMS_FMA, VX_PASS_FMA_BEGIN, VX_PASS_FMA_END)
    } else {
        VX_PASS_RUN(VX_PASS_SUMS_X87, "", "")
    }
    ax = acc[0];
    ay = acc[1];
    az = acc[2];
    return highest < exponent_mask;
}

// fused_pass's loop with the sums of the terms it forms, each in the
// iteration that forms its k.
bool summed_pass(double x, double y, double z, const Source* src, std::size_t n, Term* row,
                 double& ax, double& ay, double& az)
{
    std::uint64_t highest = 0;
    std::uint64_t left = n;
    const Source* s = src;
    Term* o = row;
    const Term* u = row;
    double acc[4] = {ax, ay, az, 0};
    // The operands of a pass without a pixel.
    std::uint8_t pixel_bad = 0;
    x87::Work* const pixel = nullptr;
    const x87::Constants* const view = nullptr;
    if (fma_links())
        __asm__ volatile(VX_PASS_FMA_BEGIN VX_PASS_START VX_PASS_LOOP(VX_PASS_SUMS_FMA_SAME_ROW)
                         VX_PASS_FMA_END VX_PASS_OPERANDS);
    else
        __asm__ volatile(VX_PASS_START VX_PASS_LOOP(VX_PASS_SUMS_X87) VX_PASS_OPERANDS);
    ax = acc[0];
    ay = acc[1];
    az = acc[2];
    return highest < exponent_mask;
}

// Stage A two pairs ahead of C and B one ahead, so that a range of three
// pairs already overlaps them; a shorter one goes pair by pair.
bool staged_range(double x, double y, double z, const Source* src, std::size_t begin,
                  std::size_t end, Term* out)
{
    bool ok = true;
    if (end - begin < 3) {
        for (std::size_t m = begin; m < end; ++m)
            ok &= pair_term(x, y, z, src[m], out[m]);
        return ok;
    }
    stage_a(x, y, z, src[begin], out[begin]);
    stage_a(x, y, z, src[begin + 1], out[begin + 1]);
    stage_b(out[begin]);
    for (std::size_t i = begin; i + 2 < end; ++i) {
        stage_a(x, y, z, src[i + 2], out[i + 2]);
        stage_b(out[i + 1]);
        ok &= stage_c(src[i], out[i]);
    }
    stage_b(out[end - 1]);
    ok &= stage_c(src[end - 2], out[end - 2]);
    ok &= stage_c(src[end - 1], out[end - 1]);
    return ok;
}

} // namespace vx::pass
// clang-format on
