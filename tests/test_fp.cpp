// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "sim/fp.h"
#include "tests/support/fault_of.h"

namespace vx {
namespace {

// Pins down the edge behaviour of the fp helpers: which operations raise a fault, how truncation
// wraps to 32 bits, that rounding to double happens once, and sine and cosine at two angles. The
// faults are a table of small functions that fault_of runs one by one, its answer being compared
// with the message text or with "none".
constexpr ext inf = std::numeric_limits<ext>::infinity();
constexpr ext nan = std::numeric_limits<ext>::quiet_NaN();

TEST(ExtendedArithmetic, FaultsFollowIeee)
{
    const char* ov = "Floating point overflow";
    const char* dz = "Floating point division by zero";
    const char* inv = "Invalid floating point operation";
    // An infinite operand is no fault in itself, so inf / 0 and rounding inf pass while 1 / 0 and
    // 1e309 do not. A quiet NaN passes through arithmetic but not through a comparison or
    // truncation. With 64 significand bits, -2^63 - 0.5 ties to -2^63, the lowest value in range.
    struct Case {
        const char* name;
        const char* expected;
        std::function<void()> op;
    } cases[] = {
        {"inf - inf", inv, [] { fp::sub(inf, inf); }},
        {"inf + -inf", inv, [] { fp::add(inf, -inf); }},
        {"0 * inf", inv, [] { fp::mul(0, inf); }},
        {"0 / 0", inv, [] { fp::div(0, 0); }},
        {"inf / inf", inv, [] { fp::div(inf, inf); }},
        {"1 / 0", dz, [] { fp::div(1, 0); }},
        {"-1 / -0", dz, [] { fp::div(-1, -0.0L); }},
        {"inf / 0 is exact", "none", [] { fp::div(inf, 0); }},
        {"nan / 0 is quiet", "none", [] { fp::div(nan, 0); }},
        {"nan + 1 is quiet", "none", [] { fp::add(nan, 1); }},
        {"sqrt(-1)", inv, [] { fp::sqrt(-1); }},
        {"sqrt(-0)", "none", [] { fp::sqrt(-0.0); }},
        {"round of 1e309", ov, [] { fp::round(1e309L); }},
        {"round of inf", "none", [] { fp::round(inf); }},
        {"round of 1e-400 underflows silently", "none", [] { fp::round(1e-400L); }},
        {"nan < 1", inv, [] { fp::less(nan, 1); }},
        {"1 == nan", inv, [] { fp::equal(1, nan); }},
        {"trunc of nan", inv, [] { fp::trunc64(nan); }},
        {"trunc of inf", inv, [] { fp::trunc64(inf); }},
        {"trunc of 2^63", inv, [] { fp::trunc64(0x1p63L); }},
        {"trunc of -2^63 - 1", inv, [] { fp::trunc64(-0x1p63L - 1); }},
        {"trunc of -2^63 - 0.5", "none", [] { fp::trunc64(-0x1p63L - 0.5L); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fault_of(c.op), c.expected) << c.name;
}

TEST(ExtendedArithmetic, TruncationKeepsTheLow32Bits)
{
    // The fraction is dropped toward zero, then the low 32 bits are read as signed: 4294967301 is
    // 2^32 + 5 and gives 5, and -2147483649 wraps to 2147483647.
    struct Case {
        ext value;
        std::int32_t expected;
    } cases[] = {
        {661.09L, 661},
        {299.9999L, 299},
        {-0.7L, 0},
        {-31.05L, -31},
        {4294967301.0L, 5},
        {2147483648.0L, -2147483647 - 1},
        {2147483647.9L, 2147483647},
        {-2147483649.0L, 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fp::trunc32(c.value), c.expected) << static_cast<double>(c.value);
}

TEST(ExtendedArithmetic, RoundingIsToDoubleOnce)
{
    // 1 + 2^-53 + 2^-63 is exact in extended; rounded once to double it goes
    // up, where double-only arithmetic would have lost the 2^-63 first.
    const ext v = fp::add(fp::add(1.0L, 0x1p-53L), 0x1p-63L);
    EXPECT_EQ(fp::round(v), 1.0 + 0x1p-52);
}

TEST(ExtendedArithmetic, SineAndCosineOfZeroAreExact)
{
    // The starting values are the wrong way round, so a call that left them untouched would fail.
    ext s = 1, c = 0;
    fp::sincos(0.0, s, c);
    EXPECT_EQ(s, 0.0L);
    EXPECT_EQ(c, 1.0L);
    fp::sincos(0.5, s, c);
    EXPECT_NEAR(static_cast<double>(s), std::sin(0.5), 1e-16);
    // Doubles near 0.88 are 1.1e-16 apart, so this allows no difference at all, while the sine
    // near 0.48 may be off by one step of 5.6e-17.
    EXPECT_NEAR(static_cast<double>(c), std::cos(0.5), 1e-16);
}

} // namespace
} // namespace vx
