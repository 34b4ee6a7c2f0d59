// SPDX-License-Identifier: MIT
// The x87 code is laid out by hand, one instruction a line: clang-format leaves it.
// clang-format off
#include "sim/x87/pair_terms.h"

#include "sim/x87/pieces.h"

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

// The sum of the body before: ac = dc k + ac, rounded.
#define VX_PASS_SUM(c)                                                                     \
    "fldl " VX_T(d##c) "(%[u])\n\t"                                                        \
    "fmull " VX_T(k) "(%[u])\n\t"                                                          \
    "faddl %[a" #c "]\n\t"                                                                 \
    "fstpl %[a" #c "]\n\t"

// One iteration of the pass, ending with `left` counted down: A for the
// pair four ahead, B for the pair two ahead, then C and the sums.
#define VX_PASS_ITERATION                                                                  \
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
    VX_PASS_SUM(x)                                                                         \
    VX_PASS_SUM(y)                                                                         \
    VX_PASS_SUM(z)                                                                         \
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

#define VX_PASS_ONE(piece) VX_PASS_ITERATION piece
#define VX_PASS_WITH_PIXEL(TURN_C, X2, Y2)                                                 \
    VX_PASS_ONE(VX_QA1("%[w]")) VX_PASS_ONE(VX_QB1("%[w]")) VX_PASS_ONE(VX_QA2("%[w]"))    \
    VX_PASS_ONE(VX_QA3("%[w]")) VX_PASS_ONE(VX_QA4("%[w]")) VX_PASS_ONE(VX_QB2("%[w]"))    \
    VX_PASS_ONE(VX_QB3("%[w]")) VX_PASS_ONE(VX_QB4("%[w]")) TURN_C                         \
    VX_PASS_ONE(VX_DIVIDE("%[w]", X2, Y2, "pbad"))                                         \
    VX_PASS_ONE(VX_PIXEL_X("%[w]", "pbad"))                                                \
    VX_PASS_ONE(VX_PIXEL_Y("%[w]", "pbad"))
#define VX_PASS_TURN_C                                                                     \
    VX_PASS_ONE(VX_QC1("%[w]")) VX_PASS_ONE(VX_QC2("%[w]")) VX_PASS_ONE(VX_QC3("%[w]"))    \
    VX_PASS_ONE(VX_QC4("%[w]"))
#define VX_PASS_LOOP                                                                       \
    "1:\n\t" VX_PASS_ITERATION "jnz 1b\n\t"                                                 \
    "fstp %%st(0)\n\t"                                                                     \
    "fstp %%st(0)\n\t"                                                                     \
    "fstp %%st(0)\n\t"
#define VX_PASS_OPERANDS                                                                   \
    : [s] "+r"(s), [o] "+r"(o), [u] "+r"(u), [left] "+r"(left), [high] "+r"(highest),     \
      [ax] "+m"(sum_x), [ay] "+m"(sum_y), [az] "+m"(sum_z), [pbad] "+q"(pixel_bad)          \
    : [x] "m"(x), [y] "m"(y), [z] "m"(z), [mask] "m"(exponent_mask), [neg_g] "m"(neg_gravity), \
      [w] "r"(pixel), [c] "r"(view)                                                          \
    : "rax", "rcx", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", \
      "st(6)", "st(7)"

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
    // In locals, so that even unoptimised code has registers enough.
    double sum_x = ax, sum_y = ay, sum_z = az;
    if (!pixel)
        __asm__ volatile(VX_PASS_START VX_PASS_LOOP VX_PASS_OPERANDS);
    else if (turn_c)
        __asm__ volatile(VX_PASS_START VX_PASS_WITH_PIXEL(
            VX_PASS_TURN_C, x2, y2) VX_PASS_LOOP VX_PASS_OPERANDS);
    else
        __asm__ volatile(VX_PASS_START VX_PASS_WITH_PIXEL(
            , x1, y1) VX_PASS_LOOP VX_PASS_OPERANDS);
    ax = sum_x;
    ay = sum_y;
    az = sum_z;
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
