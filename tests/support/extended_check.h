// SPDX-License-Identifier: MIT
// What the tests and the fuzz target of the portable extended type share:
// operands weighted to the hard cases of each operation (ties, carries out
// of the significand, results at the edges of the double's and the x87's
// range, denormals, exact squares, huge and tiny quotients) drawn from any
// source of 64-bit words, and on an x87 host the comparison of every
// operation with the x87 unit's own result, bit for bit.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/extended.h"

namespace vx {
inline namespace VX_EXTENDED_NS {
namespace check {

// A canonical value from raw fields: the integer bit as the exponent wants
// it, exponent 32767 an infinity or a quiet NaN.
inline Extended from_fields(bool negative, std::uint16_t exponent, std::uint64_t significand)
{
    exponent &= Extended::max_exponent_field;
    if (exponent == Extended::max_exponent_field)
        return (significand & 3) == 0 ? Extended::quiet_nan() : Extended::infinity(negative);
    if (exponent == 0)
        return Extended::from_parts(negative, 1 - Extended::bias,
                                    significand & ~Extended::integer_bit);
    return Extended::from_parts(negative, exponent - Extended::bias,
                                significand | Extended::integer_bit);
}

// Operands from next(), a source of 64-bit words.
template <class Next>
struct HardOperands {
    Next next;

    std::uint64_t pick(std::uint64_t n) { return next() % n; }

    std::uint64_t significand()
    {
        const int k = static_cast<int>(pick(64));
        switch (pick(8)) {
            case 0:
                return ~0ull; // carries out
            case 1:
                return Extended::integer_bit | (next() >> k); // short tails
            case 2:
                return next() & (~0ull << k); // exact products, ties
            case 3:
                return next() | ((1ull << k) - 1); // runs of ones
            case 4:
                return Extended::integer_bit | (1ull << k); // near powers of two
            case 5:
                return next() & ~0x7ffull; // a double's 53 bits
            default:
                return next();
        }
    }

    // A biased exponent near one of the edges that matter.
    std::uint16_t exponent()
    {
        const int b = Extended::bias;
        const int jitter = static_cast<int>(pick(9)) - 4;
        switch (pick(10)) {
            case 0:
                return static_cast<std::uint16_t>(b + static_cast<int>(pick(140)) - 70);
            case 1:
                return static_cast<std::uint16_t>(pick(3)); // denormal, smallest normals
            case 2:
                return static_cast<std::uint16_t>(b + 1023 + jitter); // double's overflow
            case 3:
                return static_cast<std::uint16_t>(b - 1022 -
                                                  static_cast<int>(pick(60))); // subnormal doubles
            case 4:
                return static_cast<std::uint16_t>(0x7ffe - pick(70)); // the x87's top
            case 5:
                return static_cast<std::uint16_t>(1 + pick(70)); // the x87's bottom
            case 6:
                return pick(64) == 0 ? 0x7fff : static_cast<std::uint16_t>(b);
            default:
                return static_cast<std::uint16_t>(pick(0x7fff));
        }
    }

    Extended one() { return from_fields(next() & 1, exponent(), significand()); }

    // A second operand: often with an exponent chosen so that a sum, product
    // or quotient with a lands on an edge, or a significand close to a's.
    Extended partner(Extended a)
    {
        const int ea = a.exponent_field(), b = Extended::bias;
        const int targets[] = {b + 1023, b - 1022, b - 1074, b + 16383, 1, b};
        const int t = targets[pick(6)] + static_cast<int>(pick(5)) - 2;
        const int deltas[] = {0, 1, 2, 3, 62, 63, 64, 65, 66, 127, 128};
        int e;
        switch (pick(5)) {
            case 0:
                e = ea + (next() & 1 ? 1 : -1) * deltas[pick(11)];
                break; // sums
            case 1:
                e = t - ea + b;
                break; // products
            case 2:
                e = ea - t + b;
                break; // quotients
            default:
                return one();
        }
        if (e < 0 || e > 0x7ffe)
            e = static_cast<int>(pick(0x7fff));
        std::uint64_t s = pick(3) == 0 ? a.significand() ^ (next() & 0xff) : significand();
        return from_fields(next() & 1, static_cast<std::uint16_t>(e), s);
    }

    // A double weighted the same way: exact squares, subnormals, edges.
    double a_double()
    {
        switch (pick(4)) {
            case 0: {
                const double k = static_cast<double>(next() >> (11 + pick(30)));
                return k * k;
            }
            case 1: {
                const std::uint64_t bits = next() >> 12 | (next() & 1ull << 63);
                double d;
                std::memcpy(&d, &bits, 8);
                return d; // subnormal or zero
            }
            default: {
                const std::uint64_t bits = next();
                double d;
                std::memcpy(&d, &bits, 8);
                return d;
            }
        }
    }
};

template <class Next>
HardOperands<Next> hard_operands(Next next)
{
    return {next};
}

inline std::string text(Extended v)
{
    char s[64];
    std::snprintf(s, sizeof s, "%04x:%016llx", v.sign_exponent(),
                  static_cast<unsigned long long>(v.significand()));
    return s;
}

inline bool same(Extended a, Extended b)
{
    return (a.is_nan() && b.is_nan()) ||
           (a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand());
}

inline bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}

// |v| < 2^63 + 1: what trunc64 lets through.
inline bool truncatable(Extended v)
{
    return v < 0x1p63 && v > Extended::from_parts(true, 63, 0x8000000000000001u);
}

#if LDBL_MANT_DIG == 64
// The first operation on a, b (and d) where this type and the x87 unit
// disagree, or "" when none does.
inline std::string x87_mismatch(Extended a, Extended b, double d)
{
    const long double x = a.to_x87(), y = b.to_x87();
    const char* op = nullptr;
    if (!same(a + b, Extended(x + y)))
        op = "sum";
    else if (!same(a - b, Extended(x - y)))
        op = "difference";
    else if (!same(a * b, Extended(x * y)))
        op = "product";
    else if (!same(a / b, Extended(x / y)))
        op = "quotient";
    else if ((a < b) != (x < y) || (a == b) != (x == y) || (a <= b) != (x <= y))
        op = "comparison";
    else if (!same(sqrt(a), Extended(__builtin_sqrtl(x))))
        op = "square root";
    else if (!same(static_cast<double>(a), static_cast<double>(x)))
        op = "rounding to double";
    else if (truncatable(a) && a.truncate() != static_cast<std::int64_t>(x))
        op = "truncation";
    else if (!same(Extended(d), Extended(static_cast<long double>(d))))
        op = "conversion of the double d";
    else if (!same(sqrt(Extended(d)), Extended(__builtin_sqrtl(d))))
        op = "square root of the double d";
    if (!op)
        return "";
    return std::string(op) + " of a = " + text(a) + ", b = " + text(b) +
           ", d = " + text(Extended(d));
}
#endif

} // namespace check
} // namespace VX_EXTENDED_NS
} // namespace vx
