// SPDX-License-Identifier: MIT
// sine_cosine against MPFR's correctly rounded sine and cosine at 64 bits:
// every whole degree in [-10^6, 10^6] as the projection turns it into
// radians, random doubles of every size and the doubles next to multiples
// of pi/2. VEXORBIA_SINE_COSINE_LONG=1 runs a hundred times as many random
// and near-multiple arguments (about 2 minutes).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmp.h>
#include <mpfr.h>

#include "sim/fp.h"
#include "sim/projection.h"
#include "sim/sine_cosine.h"

namespace vx {
namespace {

using namespace sine_cosine_detail;

int scale() { return std::getenv("VEXORBIA_SINE_COSINE_LONG") ? 100 : 1; }

std::string text(const ExtParts& p)
{
    char b[64];
    std::snprintf(b, sizeof b, "%c0x%016llx*2^%d", p.negative ? '-' : '+',
                  static_cast<unsigned long long>(p.significand), p.exponent);
    return b;
}

std::string text(double x)
{
    char b[64];
    std::snprintf(b, sizeof b, "%a", x);
    return b;
}

// An MPFR number of `bits` precision, freed at the end of its scope.
struct Big {
    mpfr_t v;
    explicit Big(mpfr_prec_t bits = 64) { mpfr_init2(v, bits); }
    ~Big() { mpfr_clear(v); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
};

ExtParts parts_of(const mpfr_t v)
{
    if (mpfr_zero_p(v))
        return {mpfr_signbit(v) != 0, 0, 0};
    Big scaled;
    const mpfr_exp_t e = mpfr_get_exp(v);
    mpfr_mul_2si(scaled.v, v, 64 - e, MPFR_RNDN);
    mpfr_abs(scaled.v, scaled.v, MPFR_RNDN);
    return {mpfr_signbit(v) != 0, static_cast<int>(e - 64), mpfr_get_uj(scaled.v, MPFR_RNDN)};
}

SineCosine reference(double x)
{
    Big arg(53), s, c;
    mpfr_set_d(arg.v, x, MPFR_RNDN);
    mpfr_sin_cos(s.v, c.v, arg.v, MPFR_RNDN);
    return {parts_of(s.v), parts_of(c.v)};
}

// Checks x; returns false (and says so) where sine_cosine differs from MPFR.
bool agrees(double x)
{
    const SineCosine got = sine_cosine(x), want = reference(x);
    if (got.sine == want.sine && got.cosine == want.cosine)
        return true;
    ADD_FAILURE() << "x = " << text(x) << ": sine " << text(got.sine) << " (MPFR "
                  << text(want.sine) << "), cosine " << text(got.cosine) << " (MPFR "
                  << text(want.cosine) << ")";
    return false;
}

// Stops a sweep after a few failures rather than printing millions.
void check_all(const std::vector<double>& xs)
{
    int failures = 0;
    for (double x : xs)
        if (!agrees(x) && ++failures == 10)
            FAIL() << "stopped after 10 differences";
}

// Radians of whole degrees as the projection makes them: degrees * pi and
// then * (1/180) each rounded to 64 bits, the result to a double.
double radians(std::int32_t degrees)
{
    Big t;
    mpfr_set_si(t.v, degrees, MPFR_RNDN);
    mpfr_mul_d(t.v, t.v, std::numbers::pi, MPFR_RNDN);
    mpfr_mul_d(t.v, t.v, 1.0 / 180.0, MPFR_RNDN);
    return mpfr_get_d(t.v, MPFR_RNDN);
}

// The double nearest k * pi/2 and `spread` doubles on either side.
void near_multiple(double k, int spread, std::vector<double>& out)
{
    Big t(2400);
    mpfr_const_pi(t.v, MPFR_RNDN);
    mpfr_mul_d(t.v, t.v, k, MPFR_RNDN);
    mpfr_div_2ui(t.v, t.v, 1, MPFR_RNDN);
    const double d = mpfr_get_d(t.v, MPFR_RNDN);
    if (!std::isfinite(d))
        return;
    double lo = d, hi = d;
    out.push_back(d);
    for (int i = 0; i < spread; ++i) {
        lo = std::nextafter(lo, 0.0);
        hi = std::nextafter(hi, HUGE_VAL);
        out.push_back(lo);
        if (std::isfinite(hi))
            out.push_back(hi);
    }
}

TEST(SineCosine, ConstantsAreTwoOverPiAndPiOverFour)
{
    Big pi(4000), v(4000);
    mpfr_const_pi(pi.v, MPFR_RNDN);
    auto check = [&](std::span<const std::uint64_t> words, const char* name) {
        // The words are the value's bits after the binary point, in order.
        for (std::size_t i = 0; i < words.size(); ++i) {
            Big top(4000);
            mpfr_mul_2ui(top.v, v.v, 64 * i, MPFR_RNDN);
            mpfr_frac(top.v, top.v, MPFR_RNDN);
            mpfr_mul_2ui(top.v, top.v, 64, MPFR_RNDN);
            mpfr_floor(top.v, top.v);
            EXPECT_EQ(words[i], mpfr_get_uj(top.v, MPFR_RNDN)) << name << " word " << i;
        }
    };
    mpfr_ui_div(v.v, 2, pi.v, MPFR_RNDN);
    check(two_over_pi_words(), "2/pi");
    mpfr_div_2ui(v.v, pi.v, 2, MPFR_RNDN);
    check(pi_over_four_words(), "pi/4");
}

TEST(SineCosine, ZeroIsExactAndKeepsItsSign)
{
    const ExtParts one{false, -63, std::uint64_t{1} << 63};
    for (double zero : {0.0, -0.0}) {
        const SineCosine r = sine_cosine(zero);
        EXPECT_EQ(r.sine, (ExtParts{std::signbit(zero), 0, 0})) << zero;
        EXPECT_EQ(r.cosine, one);
    }
#if __LDBL_MANT_DIG__ == 64
    EXPECT_TRUE(std::signbit(to_x87(sine_cosine(-0.0).sine)));
    EXPECT_EQ(to_x87(sine_cosine(0.0).cosine), 1.0L);
#endif
}

TEST(SineCosine, NonFiniteArgumentsAreRefused)
{
    for (double x : {HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(sine_cosine(x), std::invalid_argument) << x;
}

TEST(SineCosine, EdgesOfTheDoubleRange)
{
    const double max = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double min_normal = std::numeric_limits<double>::min();
    check_all({tiny, -tiny, 2 * tiny, min_normal, std::nextafter(min_normal, 0.0), 0x1p-33,
               0x1.fffffffffffffp-33, 0x1p-32, 1e-10, max, -max, std::nextafter(max, 0.0),
               0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1, 0x1.921fb54442d18p0, 0x1p1023, 1, -1,
               // The double nearest a multiple of pi/2 (2^-60.9 from it).
               6381956970095103 * 0x1p797});
}

class WholeDegrees : public testing::TestWithParam<int> {};

// [-10^6, 10^6] in eight shards, which ctest runs side by side. The copies
// built at other flags and under the sanitizers take every DEGREE_STRIDE-th
// degree (7 meets every degree modulo 360): they look for moved bits and
// memory faults, not for another rounding.
#ifndef DEGREE_STRIDE
#define DEGREE_STRIDE 1
#endif
TEST_P(WholeDegrees, AgreeWithMpfr)
{
    constexpr int from = -1000000, shards = 8, span = 2000001 / shards + 1;
    const int lo = from + GetParam() * span;
    const int hi = std::min(lo + span, 1000001);
    std::vector<double> xs;
    for (int d = lo; d < hi; d += DEGREE_STRIDE)
        xs.push_back(radians(d));
    check_all(xs);
}
INSTANTIATE_TEST_SUITE_P(Shards, WholeDegrees, testing::Range(0, 8));

TEST(SineCosine, RandomDoublesAgreeWithMpfr)
{
    std::mt19937_64 rng(19);
    std::vector<double> xs;
    const int n = 100000 * scale();
    for (int i = 0; i < n; ++i) {
        // Any bit pattern, then the exponents of the program's angles.
        const double any = std::bit_cast<double>(rng());
        if (std::isfinite(any))
            xs.push_back(any);
        const double u = std::ldexp(static_cast<double>(rng() >> 11), -53);
        xs.push_back(std::ldexp(u, static_cast<int>(rng() % 40) - 10) * (i % 2 ? 1 : -1));
    }
    check_all(xs);
}

TEST(SineCosine, NextToMultiplesOfHalfPiAgreeWithMpfr)
{
    std::vector<double> xs;
    const int n = 2000 * scale();
    for (int k = 1; k <= n; ++k)
        near_multiple(k, 3, xs);
    // Multiples in every binade up to the largest double.
    std::mt19937_64 rng(20);
    for (int i = 0; i < 10 * n; ++i) {
        const double k =
            std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 1024) - 53);
        near_multiple(std::nearbyint(k) + 1, 2, xs);
    }
    check_all(xs);
}

// Each width's value lies within its stated error of the true value, and
// where the error leaves the rounding clear, the rounding is MPFR's.
TEST(SineCosine, EveryWidthKeepsWithinItsErrorBound)
{
    std::vector<double> xs{0x1p-1074, 1e-300, 0.5,      0x1.921fb54442d18p-1,
                           3,         1e22,   0x1p1023, 6381956970095103 * 0x1p797};
    for (int k : {1, 2, 3, 4, 1000, 123456789})
        near_multiple(k, 1, xs);
    std::mt19937_64 rng(21);
    for (int i = 0; i < 200; ++i) {
        const double any = std::bit_cast<double>(rng());
        if (std::isfinite(any) && any != 0)
            xs.push_back(any);
    }
    for (int words : {2, 3, 4, 8, 16}) {
        for (double x : xs) {
            const Approximations a = approximate(x, words);
            Big arg(53), s(64 * words + 300), c(64 * words + 300);
            mpfr_set_d(arg.v, x, MPFR_RNDN);
            mpfr_sin_cos(s.v, c.v, arg.v, MPFR_RNDN);
            const SineCosine want = reference(x);
            auto check = [&](const Approximation& got, const mpfr_t exact, const ExtParts& rounded,
                             const char* name) {
                Big value(64 * words), diff(64 * words + 300), bound(64), word(64);
                mpfr_set_ui(value.v, 0, MPFR_RNDN);
                for (int i = words - 1; i >= 0; --i) {
                    mpfr_mul_2ui(value.v, value.v, 64, MPFR_RNDN);
                    mpfr_set_uj(word.v, got.words[i], MPFR_RNDN);
                    mpfr_add(value.v, value.v, word.v, MPFR_RNDN);
                }
                mpfr_mul_2si(value.v, value.v, got.exponent, MPFR_RNDN);
                if (got.negative)
                    mpfr_neg(value.v, value.v, MPFR_RNDN);
                mpfr_sub(diff.v, value.v, exact, MPFR_RNDN);
                mpfr_abs(diff.v, diff.v, MPFR_RNDN);
                mpfr_set_uj_2exp(bound.v, got.error, got.exponent, MPFR_RNDN);
                EXPECT_LE(mpfr_cmp(diff.v, bound.v), 0)
                    << name << " of " << text(x) << " at " << words << " words";
                ExtParts out;
                if (round_decided(got, words, out)) {
                    EXPECT_EQ(out, rounded)
                        << name << " of " << text(x) << " at " << words << " words";
                }
            };
            check(a.sine, s.v, want.sine, "sine");
            check(a.cosine, c.v, want.cosine, "cosine");
        }
    }
}

#ifdef __SIZEOF_INT128__
// The product without unsigned __int128 gives the same words.
TEST(SineCosine, NarrowWordArithmeticMatchesTheWideOne)
{
    std::mt19937_64 rng(22);
    std::vector<std::uint64_t> edges{0,
                                     1,
                                     2,
                                     0xffffffff,
                                     0x100000000,
                                     ~std::uint64_t{0},
                                     ~std::uint64_t{0} - 1,
                                     std::uint64_t{1} << 63};
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = i < 64 ? edges[i % 8] : rng();
        const std::uint64_t b = i < 64 ? edges[i / 8] : rng() >> (rng() % 64);
        std::uint64_t h1, l1, h2, l2;
        multiply_wide(a, b, h1, l1);
        multiply_narrow(a, b, h2, l2);
        ASSERT_EQ(h1, h2) << a << " * " << b;
        ASSERT_EQ(l1, l2) << a << " * " << b;
    }
}
#endif

#if __LDBL_MANT_DIG__ == 64
// fp::sincos and the view's turns take their values from sine_cosine.
TEST(SineCosine, ProjectionUsesThem)
{
    for (std::int32_t degrees :
         {0, 1, -45, 17, 123, 90, 180, 360, 721, -1000000, std::numeric_limits<std::int32_t>::min(),
          std::numeric_limits<std::int32_t>::max()}) {
        const double a = radians(degrees);
        const SineCosine want = sine_cosine(a);
        ext s, c;
        fp::sincos(a, s, c);
        EXPECT_EQ(s, to_x87(want.sine)) << degrees;
        EXPECT_EQ(c, to_x87(want.cosine)) << degrees;
        const ViewRotation r = make_view_rotation(degrees, 0, degrees);
        EXPECT_EQ(r.sin_a, to_x87(want.sine)) << degrees;
        EXPECT_EQ(r.cos_a, to_x87(want.cosine)) << degrees;
        EXPECT_EQ(r.sin_c, to_x87(want.sine)) << degrees;
        EXPECT_EQ(r.sin_b, 0.0L);
        EXPECT_EQ(r.cos_b, 1.0L);
    }
}
#endif

} // namespace
} // namespace vx
