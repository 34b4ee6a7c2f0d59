/*
 * Builds the gravity terms of one body against the active ones in three stages: A stores the
 * rounded differences and r2, B stores r3, C divides to get k. Each stage leaves its result in the
 * Term record, where a later one picks it up, so several pairs can be under way at once and the
 * slow root and division of one overlap the work of others. fused_pass does this in x87 code over
 * a whole array, adding up the finished terms of another body as it goes and, on request,
 * threading a pixel's projection between the iterations. staged_range does the same staging with a
 * shorter lead, without sums or pixel, and stays inside its range.
 */
#include "sim/pair_terms.h"

namespace vx::pass {

// Stage A of the pair whose term (and source) lies at offset T: d rounded
// into the term, then r2; stage B: r3 = sqrt(r2) r2.
#define VX_PASS_A(T)                                                                       \
    "fldl " T "+0(%[s])\n\t"                                                               \
    "fsubr %%st(1), %%st\n\t"                                                              \
    "fstpl " T "+0(%[o])\n\t"                                                              \
    "fldl " T "+8(%[s])\n\t"                                                               \
    "fsubr %%st(2), %%st\n\t"                                                              \
    "fstpl " T "+8(%[o])\n\t"                                                              \
    "fldl " T "+16(%[s])\n\t"                                                              \
    "fsubr %%st(3), %%st\n\t"                                                              \
    "fstpl " T "+16(%[o])\n\t"                                                             \
    "fldl " T "+0(%[o])\n\t"                                                               \
    "fmul %%st(0), %%st\n\t"                                                               \
    "fldl " T "+8(%[o])\n\t"                                                               \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n\t"                                                                            \
    "fldl " T "+16(%[o])\n\t"                                                              \
    "fmul %%st(0), %%st\n\t"                                                               \
    "faddp\n\t"                                                                            \
    "fstpl " T "+32(%[o])\n\t"
// The root is never stored, so it keeps extended precision and only the product with r2 is
// rounded, as in formulas::sum_pulls; storing the root first would change the last bits. For d =
// (3, 4, 0), A leaves r2 = 25 and B leaves r3 = 5 * 25 = 125.
#define VX_PASS_B(T)                                                                       \
    "fldl " T "+32(%[o])\n\t"                                                              \
    "fsqrt\n\t"                                                                            \
    "fmull " T "+32(%[o])\n\t"                                                             \
    "fstpl " T "+40(%[o])\n\t"

// One iteration of the pass, ending with `left` counted down: A for the
// pair four ahead, B for the pair two ahead, then C and the sums.
#define VX_PASS_ITERATION                                                                  \
    VX_PASS_A("192")                                                                       \
    VX_PASS_B("96")                                                                        \
    /* C for this pair: k = (-G m) / r3, 0 when r3 is 0; keep the */                       \
    /* highest r3 bits (r3 is never below +0: only a NaN has the sign). */                 \
    "fldl 24(%[s])\n\t"                                                                    \
    "fmull %[neg_g]\n\t"                                                                   \
    "fdivl 40(%[o])\n\t"                                                                   \
    "fstpl 24(%[o])\n\t"                                                                   \
    "movq 40(%[o]), %%rax\n\t"                                                             \
    "cmpq %%rax, %[high]\n\t"                                                              \
    "cmovbq %%rax, %[high]\n\t"                                                            \
    "addq %%rax, %%rax\n\t"                                                                \
    "jnz 2f\n\t"                                                                           \
    "movq $0, 24(%[o])\n"                                                                  \
    "2:\n\t"                                                                               \
    /* The sums of the body before: acc = d k + acc, rounded. */                           \
    "fldl 0(%[u])\n\t"                                                                     \
    "fmull 24(%[u])\n\t"                                                                   \
    "faddl %[ax]\n\t"                                                                      \
    "fstpl %[ax]\n\t"                                                                      \
    "fldl 8(%[u])\n\t"                                                                     \
    "fmull 24(%[u])\n\t"                                                                   \
    "faddl %[ay]\n\t"                                                                      \
    "fstpl %[ay]\n\t"                                                                      \
    "fldl 16(%[u])\n\t"                                                                    \
    "fmull 24(%[u])\n\t"                                                                   \
    "faddl %[az]\n\t"                                                                      \
    "fstpl %[az]\n\t"                                                                      \
    "addq $48, %[s]\n\t"                                                                   \
    "addq $48, %[o]\n\t"                                                                   \
    "addq $48, %[u]\n\t"                                                                   \
    "decq %[left]\n\t"

// Before the first iteration: A for the first four pairs, B for the first two.
#define VX_PASS_START                                                                      \
    "fldl %[z]\n\t"                                                                        \
    "fldl %[y]\n\t"                                                                        \
    "fldl %[x]\n\t"                                                                        \
    VX_PASS_A("0") VX_PASS_A("48") VX_PASS_B("0") VX_PASS_A("96") VX_PASS_A("144")         \
    VX_PASS_B("48")

// A piece runs between two iterations, so it must leave x, y and z as the top three x87 registers:
// the next VX_PASS_A addresses them by their place in the stack. It may spoil the flags, since no
// jump on the countdown follows here.
#define VX_PASS_ONE(piece) VX_PASS_ITERATION piece
// Eight iterations carry the QA and QB pieces and three the division and the two pixel pieces: 11
// in all, or 15 with TURN_C. Each one counts left down without testing it. X2 and Y2 are the
// offsets in the work area that are handed to the division.
#define VX_PASS_WITH_PIXEL(TURN_C, X2, Y2)                                                 \
    VX_PASS_ONE(VX_QA1("%[w]")) VX_PASS_ONE(VX_QB1("%[w]")) VX_PASS_ONE(VX_QA2("%[w]"))    \
    VX_PASS_ONE(VX_QA3("%[w]")) VX_PASS_ONE(VX_QA4("%[w]")) VX_PASS_ONE(VX_QB2("%[w]"))    \
    VX_PASS_ONE(VX_QB3("%[w]")) VX_PASS_ONE(VX_QB4("%[w]")) TURN_C                         \
    VX_PASS_ONE(VX_DIVIDE("%[w]", X2, Y2, "pbad"))                                        \
    VX_PASS_ONE(VX_PIXEL("%[w]", "240", "136", "144", "256", "pbad"))                     \
    VX_PASS_ONE(VX_PIXEL("%[w]", "248", "152", "160", "264", "pbad"))
// Passed as TURN_C, this adds four iterations; an empty argument leaves the turn out, and the
// division is then given other offsets.
#define VX_PASS_TURN_C                                                                     \
    VX_PASS_ONE(VX_QC1("%[w]")) VX_PASS_ONE(VX_QC2("%[w]")) VX_PASS_ONE(VX_QC3("%[w]"))    \
    VX_PASS_ONE(VX_QC4("%[w]"))
// The jump uses the zero flag of the decq that ends the iteration, so nothing that touches the
// flags may come between them. The three pops remove x, y and z, because the compiler expects an
// empty x87 stack after the statement.
#define VX_PASS_LOOP                                                                       \
    "1:\n\t" VX_PASS_ITERATION "jnz 1b\n\t"                                                 \
    "fstp %%st(0)\n\t"                                                                     \
    "fstp %%st(0)\n\t"                                                                     \
    "fstp %%st(0)\n\t"
// The arrays are reached only through pointers, so the "memory" clobber is what tells the compiler
// that terms and work area are read and written here. Listing all eight x87 registers makes it
// keep no value of its own in them.
#define VX_PASS_OPERANDS                                                                   \
    : [s] "+r"(s), [o] "+r"(o), [u] "+r"(u), [left] "+r"(left), [high] "+r"(highest),     \
      [ax] "+m"(sum_x), [ay] "+m"(sum_y), [az] "+m"(sum_z), [pbad] "+q"(pixel_bad)          \
    : [x] "m"(x), [y] "m"(y), [z] "m"(z), [mask] "m"(exponent_mask), [neg_g] "m"(neg_gravity), \
      [w] "r"(pixel), [c] "r"(view)                                                          \
    : "rax", "rcx", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", \
      "st(6)", "st(7)"

// Pair i gets stage A in iteration i - 4, B in i - 2 and C in i: pair 5 is begun in iteration 1,
// has its r3 in 3 and its k in 5. VX_PASS_START supplies what the first iterations would find
// missing. The terms in sums must be complete for all na pairs, and their total is added to ax, ay
// and az in index order.
bool fused_pass(double x, double y, double z, const Source* src, std::size_t na,
                                  Term* out, const Term* sums, double& ax, double& ay, double& az,
                                  x87::Work* pixel, const x87::Constants* view, bool turn_c,
                                  std::uint8_t& pixel_bad)
{
    // r3's bits as unsigned integers: the highest is an infinity or a NaN
    // where any r3 is not finite.
    std::uint64_t highest = 0;
    std::uint64_t left = na;
    // The assembly has the layouts written into it: both records are 48 bytes, a source holds its
    // position at 0, 8 and 16 and its mass at 24, and a term holds d at 0, 8 and 16, k at 24, r2
    // at 32 and r3 at 40. A change to either struct must be made in the macros too.
    const Source* s = src;
    // Stage A runs four pairs ahead to the very end, so src must be readable and out writable up
    // to index na + 3. Those extra terms never reach stage C and do not count in highest.
    Term* o = out;
    const Term* u = sums;
    // In locals, so that even unoptimised code has registers enough.
    double sum_x = ax, sum_y = ay, sum_z = az;
    // The loop runs an iteration before it tests left, so na must be at least 1 without a pixel,
    // 12 with one and 16 with turn C as well. With fewer, left would pass zero and the loop would
    // run on. A null pixel is never dereferenced, as the plain loop contains no piece.
    if (!pixel)
        __asm__ volatile(VX_PASS_START VX_PASS_LOOP VX_PASS_OPERANDS);
    else if (turn_c)
        __asm__ volatile(VX_PASS_START VX_PASS_WITH_PIXEL(
            VX_PASS_TURN_C, "224", "232") VX_PASS_LOOP VX_PASS_OPERANDS);
    else
        __asm__ volatile(VX_PASS_START VX_PASS_WITH_PIXEL(
            , "200", "184") VX_PASS_LOOP VX_PASS_OPERANDS);
    // Written back whatever the outcome, so a caller that gets false must have the old sums
    // elsewhere if it needs them.
    ax = sum_x;
    ay = sum_y;
    az = sum_z;
    // For values without a sign, the order of the bits is the order of the numbers, with infinity
    // above every finite value and NaNs above that; a NaN with its sign set is higher still when
    // read as unsigned. One comparison therefore answers for every r3, and through r3 for d and
    // r2. It says nothing about the pixel, which reports through pixel_bad.
    return highest < exponent_mask;
}

// The pair terms of the body at (x, y, z) with active bodies begin .. end-1
// into out, staged as in fused_pass but reading nothing outside the range
// (other threads may be moving the bodies beyond it).
bool staged_range(double x, double y, double z, const Source* src, std::size_t begin,
                  std::size_t end, Term* out)
{
    bool ok = true;
    // The staged start touches begin and begin + 1 at once, so short ranges go term by term. An
    // empty range writes nothing and returns true. The subtraction is unsigned, so begin must not
    // exceed end.
    if (end - begin < 3) {
        for (std::size_t m = begin; m < end; ++m)
            ok &= pair_term(x, y, z, src[m], out[m]);
        return ok;
    }
    // Brings the first two pairs to where the loop expects them: A done for both, B for the first
    // only.
    stage_a(x, y, z, src[begin], out[begin]);
    stage_a(x, y, z, src[begin + 1], out[begin + 1]);
    stage_b(out[begin]);
    // The lead is two pairs for A and one for B, and the bound on i + 2 keeps the furthest access
    // at end - 1. For the range 0 to 4, i = 0 does A2, B1, C0 and i = 1 does A3, B2, C1.
    for (std::size_t i = begin; i + 2 < end; ++i) {
        stage_a(x, y, z, src[i + 2], out[i + 2]);
        stage_b(out[i + 1]);
        // The &= does not cut the work short: later terms are still computed after one has failed.
        ok &= stage_c(src[i], out[i]);
    }
    // The loop stops with the last pair lacking B and the last two lacking C; in the example
    // above, B3, C2 and C3 remain.
    stage_b(out[end - 1]);
    ok &= stage_c(src[end - 2], out[end - 2]);
    ok &= stage_c(src[end - 1], out[end - 1]);
    return ok;
}

} // namespace vx::pass
