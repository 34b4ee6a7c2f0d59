// SPDX-License-Identifier: MIT
// Sine and cosine of a double, correctly rounded to a 64-bit significand
// (to nearest, ties to even), computed with integers only so that every
// processor and every arithmetic of the program gets the same bits.
// Invariant: a result's significand has its top bit set, or is zero with the
// argument's sign (sin(-0) = -0); cos(+-0) = 1 and sin(+-0) = +-0 exactly.
#pragma once

#include <cstdint>
#include <span>

namespace vx {

// (-1)^negative * significand * 2^exponent.
struct ExtParts {
    bool negative = false;
    int exponent = 0;
    std::uint64_t significand = 0;
    friend bool operator==(const ExtParts&, const ExtParts&) = default;
};

struct SineCosine {
    ExtParts sine;
    ExtParts cosine;
};

// The argument must be finite (std::invalid_argument otherwise). The range
// reduction is exact for every double.
SineCosine sine_cosine(double x);

#if __LDBL_MANT_DIG__ == 64
// The value as the x87 80-bit type, exactly.
inline long double to_x87(const ExtParts& p)
{
    const long double m = __builtin_ldexpl(static_cast<long double>(p.significand), p.exponent);
    return p.negative ? -m : m;
}
#endif

// The pieces of the evaluation, for the tests.
namespace sine_cosine_detail {

// Bits of 2/pi and pi/4 after the binary point, most significant word first.
std::span<const std::uint64_t> two_over_pi_words();
std::span<const std::uint64_t> pi_over_four_words();

// One result before rounding: (-1)^negative * words * 2^exponent, words
// least significant first with the top bit of the last one set, and a bound
// on its error in units of the last word's lowest bit.
struct Approximation {
    bool negative = false;
    int exponent = 0;
    std::uint64_t words[16] = {};
    std::uint64_t error = 0;
};
struct Approximations {
    Approximation sine;
    Approximation cosine;
};

// Sine and cosine of a finite nonzero x with `count` words: 2, 3, 4, 8 or 16.
Approximations approximate(double x, int count);

// The 64-bit rounding of a, or false where the error bound leaves it open.
bool round_decided(const Approximation& a, int count, ExtParts& out);

// The 128-bit product of a and b with 64-bit integers only, and (where the
// compiler has it) with unsigned __int128, which the evaluation then uses.
void multiply_narrow(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo);
#ifdef __SIZEOF_INT128__
void multiply_wide(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo);
#endif

} // namespace sine_cosine_detail
} // namespace vx
