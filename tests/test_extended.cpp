// SPDX-License-Identifier: MIT
// The portable extended type against the x87 unit (on x86) and against MPFR
// (64-bit precision, the x87's exponent range, its denormals emulated), on
// operands weighted to the hard cases. VEXORBIA_EXTENDED_OPERANDS sets how
// many pairs (a few million by default, some seconds); the same file is
// built again without unsigned __int128 (test_extended_plain.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "sim/extended.h"
#include "tests/support/extended_check.h"

#if VEXORBIA_HAS_MPFR
#include <mpfr.h>
#endif

#ifndef VX_EXTENDED_SUITE
// Compares Extended with three references: tables of edge cases worked out by hand, the x87 unit
// where long double has 64 significand bits, and MPFR where it was found. The two randomized tests
// draw operands from fixed seeds, take their number from operand_count and give up after ten
// failures. For MPFR, the operands are converted by set, the operation runs at 64 bits, rounded
// brings the result into the denormal range and get converts it back. The suite name is a macro so
// that a second build of these tests can register under a name of its own.
#define VX_EXTENDED_SUITE Extended
#endif

namespace vx {
namespace {

using check::same;
using check::text;

// The operand pairs to try: the default, scaled by the environment's count.
long operand_count(long by_default)
{
    const char* v = std::getenv("VEXORBIA_EXTENDED_OPERANDS");
    if (!v)
        return by_default;
    // The count is given for the test that defaults to 2000000 pairs, and the others shrink in
    // proportion: 4000000 gives that test 4000000 pairs and one with a default of 200000 a tenth
    // of it, 400000. The default must lie between 1 and 2000000, or the integer division has a
    // zero divisor.
    return std::atol(v) / (2000000 / by_default);
}

// A fixed seed gives the same operands on every run, so a reported failure can be repeated.
auto random_operands(std::uint64_t seed) { return check::hard_operands(std::mt19937_64(seed)); }

TEST(VX_EXTENDED_SUITE, KnownRoundingsAndEdges)
{
    // from_parts takes the sign, the exponent of the top bit and the 64-bit significand, so the
    // value is significand * 2^(exponent - 63) and this is 2^-64. Neighbours of 1 are 2^-63 apart
    // above it, which makes 2^-64 exactly half a step: 1 + 2^-64 ties down to the even 1, while 1
    // + 3 2^-64 ties up to 1 + 2^-62.
    const Extended one = 1.0, tiny = Extended::from_parts(false, -64, 1ull << 63);
    struct Case {
        const char* name;
        Extended got, expected;
    } cases[] = {
        {"1 + 2^-64 ties to even", one + tiny, one},
        {"1 + 3 2^-64 ties up", one + Extended::from_parts(false, -63, 3ull << 62),
         Extended::from_parts(false, 0, (1ull << 63) + 2)},
        {"a carry out of the significand", Extended::from_parts(false, 0, ~0ull) + tiny,
         Extended(2.0)},
        {"the largest value doubled overflows", std::numeric_limits<Extended>::max() * 2.0,
         Extended::infinity()},
        {"half the smallest normal is a denormal", std::numeric_limits<Extended>::min() / 2.0,
         Extended::from_parts(false, -16383, 1ull << 63)},
        {"half the smallest denormal ties to zero",
         std::numeric_limits<Extended>::denorm_min() * 0.5, Extended::zero()},
        {"sqrt(2)", sqrt(Extended(2.0)), Extended::from_parts(false, 0, 0xb504f333f9de6484u)},
        {"sqrt(-0) is -0", sqrt(Extended(-0.0)), Extended::zero(true)},
        {"x - x is +0", Extended(3.5) - 3.5, Extended::zero()},
        {"1 / 3", one / 3.0, Extended::from_parts(false, -2, 0xaaaaaaaaaaaaaaabu)},
        {"0 * inf is the default NaN", Extended::zero() * Extended::infinity(),
         Extended::default_nan()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same(c.got, c.expected) && c.got.sign_exponent() == c.expected.sign_exponent())
            << c.name << ": " << text(c.got) << ", not " << text(c.expected);

    const Extended max_double = std::numeric_limits<double>::max();
    // Each value sits on or next to a rounding boundary of double. The largest double has steps of
    // 2^971, so 2^970 more is a tie and goes to infinity. Subnormals are 2^-1074 apart: 3 2^-1076
    // is three quarters of a step and rounds up, 2^-1075 is half a step and ties to the even zero.
    struct ToDouble {
        const char* name;
        Extended value;
        double expected;
    } doubles[] = {
        {"the largest double stays", max_double, std::numeric_limits<double>::max()},
        {"half an ulp above it ties up to infinity",
         max_double + Extended::from_parts(false, 970, 1ull << 63), HUGE_VAL},
        {"1 + 2^-53 + 2^-63 rounds up once", one + 0x1p-53 + 0x1p-63, 1 + 0x1p-52},
        {"3 2^-1076 rounds to the subnormal 2^-1074",
         Extended::from_parts(false, -1075, 3ull << 62), 0x1p-1074},
        {"2^-1075 ties to zero", Extended::from_parts(false, -1075, 1ull << 63), 0.0},
        {"a denormal extended is zero", std::numeric_limits<Extended>::denorm_min(), 0.0},
    };
    for (const ToDouble& c : doubles)
        EXPECT_TRUE(same(static_cast<double>(c.value), c.expected)) << c.name;
}

#if LDBL_MANT_DIG > 64
// Where long double is wider (binary128 on ARM64) it is rounded once to 64
// bits; the view's sines come this way until they are our own.
TEST(VX_EXTENDED_SUITE, WiderLongDoubleRoundsOnce)
{
    // The 2^-100 case tells one rounding from two: it lies just above the midpoint, and an
    // intermediate step that dropped the 2^-100 would turn it into a tie and round down to 1.
    struct Case {
        const char* name;
        long double value;
        Extended expected;
    } cases[] = {
        {"1 + 2^-64 ties to even", 1.0L + 0x1p-64L, Extended(1.0)},
        {"1 + 2^-64 + 2^-100 rounds up", 1.0L + 0x1p-64L + 0x1p-100L,
         Extended::from_parts(false, 0, (1ull << 63) + 1)},
        {"1 + 3 2^-64 ties up to even", 1.0L + 0x3p-64L,
         Extended::from_parts(false, 0, (1ull << 63) + 2)},
        {"2 - 2^-65 carries into 2", 2.0L - 0x1p-65L, Extended(2.0)},
        {"-2^-16400 is an extended denormal", -0x1p-16400L,
         Extended::from_parts(true, -16400, 1ull << 63)},
        {"2^-16446 ties to zero", 0x1p-16446L, Extended::zero()},
        {"rounding up past the largest value overflows", 0x1.ffffffffffffffff8p16383L,
         Extended::infinity()},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same(Extended(c.value), c.expected) &&
                    Extended(c.value).sign_exponent() == c.expected.sign_exponent())
            << c.name << ": " << text(Extended(c.value)) << ", not " << text(c.expected);
}
#endif

#if LDBL_MANT_DIG == 64
TEST(VX_EXTENDED_SUITE, SameBitsAsTheX87Unit)
{
    auto ops = random_operands(19);
    const long n = operand_count(2000000);
    long failures = 0;
    for (long i = 0; i < n && failures < 10; ++i) {
        // The order of the draws is part of the test: the operands come from one generator, so a
        // changed order changes every later pair for the same seed.
        const Extended a = ops.one(), b = ops.partner(a);
        const std::string m = check::x87_mismatch(a, b, ops.a_double());
        if (!m.empty()) {
            ADD_FAILURE() << m;
            ++failures;
        }
    }
}
#else
TEST(VX_EXTENDED_SUITE, SameBitsAsTheX87Unit)
{
    GTEST_SKIP() << "no x87 unit on this processor; the MPFR comparison stands for it";
}
#endif

#if VEXORBIA_HAS_MPFR
// MPFR's numbers in the x87 format: 64 bits, exponents from the smallest
// denormal to the largest normal (mpfr_subnormalize rounds below 2^-16382).
class Mpfr {
public:
    Mpfr()
    {
        // MPFR's significands lie in [1/2, 1), so its exponents are one above the usual ones: the
        // smallest denormal 2^-16445 is 1/2 * 2^-16444, and the largest values lie just below
        // 2^16384. The range is MPFR's own shared setting and not a property of these variables,
        // so the destructor has to widen it again.
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
        for (mpfr_t* v : {&a_, &b_, &r_})
            mpfr_init2(*v, 64);
    }
    ~Mpfr()
    {
        for (mpfr_t* v : {&a_, &b_, &r_})
            mpfr_clear(*v);
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }

    static void set(mpfr_t m, Extended v)
    {
        if (v.is_nan())
            mpfr_set_nan(m);
        else if (v.is_inf())
            mpfr_set_inf(m, v.negative() ? -1 : 1);
        else if (v.is_zero())
            mpfr_set_zero(m, v.negative() ? -1 : 1);
        else {
            // A denormal's exponent field is 0 but its scale is that of field 1; it only lacks the
            // top significand bit. For 1.0 the field equals the bias and the significand is 2^63,
            // which gives 2^63 * 2^-63. A 64-bit significand fits the precision, so nothing is
            // rounded here.
            const int e = v.exponent_field() == 0 ? 1 : v.exponent_field();
            mpfr_set_uj_2exp(m, v.significand(), e - Extended::bias - 63, MPFR_RNDN);
            if (v.negative())
                mpfr_neg(m, m, MPFR_RNDN);
        }
    }

    static Extended get(const mpfr_t m)
    {
        // A NaN's sign and payload are not carried over; each one comes back as the default NaN.
        if (mpfr_nan_p(m))
            return Extended::default_nan();
        const bool negative = mpfr_signbit(m) != 0;
        if (mpfr_inf_p(m))
            return Extended::infinity(negative);
        if (mpfr_zero_p(m))
            return Extended::zero(negative);
        mpfr_t t;
        mpfr_init2(t, 64);
        mpfr_abs(t, m, MPFR_RNDN);
        const mpfr_exp_t e = mpfr_get_exp(t);
        // Scales the value to a whole number in [2^63, 2^64), which is exact at 64 bits. For 1.0 =
        // 1/2 * 2^1, e is 1 and the result 2^63, so the exponent handed to from_parts is e - 1 =
        // 0.
        mpfr_mul_2si(t, t, 64 - e, MPFR_RNDN);
        const std::uint64_t s = mpfr_get_uj(t, MPFR_RNDN);
        mpfr_clear(t);
        return Extended::from_parts(negative, static_cast<std::int32_t>(e - 1), s);
    }

    using Op = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
    Extended binary(Op op, Extended a, Extended b)
    {
        set(a_, a);
        set(b_, b);
        return rounded(op(r_, a_, b_, MPFR_RNDN));
    }
    Extended root(Extended a)
    {
        set(a_, a);
        return rounded(mpfr_sqrt(r_, a_, MPFR_RNDN));
    }
    double to_double(Extended a)
    {
        set(a_, a);
        return mpfr_get_d(a_, MPFR_RNDN);
    }
    // Not for NaNs: mpfr_cmp returns 0 for them, which would read as equal, so the caller leaves
    // them out.
    int compare(Extended a, Extended b)
    {
        set(a_, a);
        set(b_, b);
        return mpfr_cmp(a_, b_);
    }

private:
    mpfr_t a_, b_, r_;
    Extended rounded(int inexact)
    {
        // Denormals have fewer than 64 bits, so r_ is rounded a second time. The ternary value
        // tells on which side of the exact result the first rounding fell, which keeps a false tie
        // from going the wrong way. It must come from the operation that just filled r_.
        mpfr_subnormalize(r_, inexact, MPFR_RNDN);
        return get(r_);
    }
};

TEST(VX_EXTENDED_SUITE, SameValuesAsMpfr)
{
    Mpfr m;
    auto ops = random_operands(20);
    const long n = operand_count(200000);
    long failures = 0;
    for (long i = 0; i < n && failures < 10; ++i) {
        const Extended a = ops.one(), b = ops.partner(a), d = ops.a_double();
        // Names the first operation that disagrees; the later ones are not tried for that pair.
        const char* op = nullptr;
        if (!same(a + b, m.binary(mpfr_add, a, b)))
            op = "sum";
        else if (!same(a - b, m.binary(mpfr_sub, a, b)))
            op = "difference";
        else if (!same(a * b, m.binary(mpfr_mul, a, b)))
            op = "product";
        else if (!same(a / b, m.binary(mpfr_div, a, b)))
            op = "quotient";
        else if (!same(sqrt(a), m.root(a)))
            op = "square root of a";
        else if (!same(sqrt(d), m.root(d)))
            op = "square root of d";
        else if (!same(static_cast<double>(a), m.to_double(a)))
            op = "rounding to double of a";
        else if (!a.is_nan() && !b.is_nan()) {
            // Both orders of zero count here: +0 and -0 compare as 0 in MPFR, so == has to hold
            // for them.
            const int c = m.compare(a, b);
            if ((a < b) != (c < 0) || (a == b) != (c == 0))
                op = "comparison";
        }
        if (op) {
            ADD_FAILURE() << op << " of a = " << text(a) << ", b = " << text(b)
                          << ", d = " << text(d);
            ++failures;
        }
    }
}
#else
TEST(VX_EXTENDED_SUITE, SameValuesAsMpfr)
{
    GTEST_SKIP() << "MPFR (libmpfr-dev) was not found when this was built";
}
#endif

} // namespace
} // namespace vx
