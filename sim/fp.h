// SPDX-License-Identifier: MIT
// Extended-precision arithmetic with the program's floating-point faults.
// Every operation works on the x87 80-bit format (64-bit significand, round
// to nearest even) and raises FloatingPointError at once when IEEE 754 would
// flag overflow, division by zero or an invalid operation; underflow and
// inexact results pass silently. Nothing here stores anything, so a fault
// never leaves a half-written value behind. `ext` is the x87 unit's own
// `long double`, or with VEXORBIA_ARITHMETIC_PORTABLE the same format
// computed in integers (sim/extended.h): the bits are the same either way.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>

#ifdef VEXORBIA_ARITHMETIC_PORTABLE
#include "sim/extended.h"
#else
static_assert(std::numeric_limits<long double>::digits == 64,
              "the x87 arithmetic needs x87 80-bit long double (64-bit significand); "
              "build with -DVEXORBIA_ARITHMETIC=portable on this target");
#endif

namespace vx {

#ifdef VEXORBIA_ARITHMETIC_PORTABLE
using ext = Extended;
#else
using ext = long double;
#endif

enum class FpFault { overflow, divide_by_zero, invalid };

// A floating-point fault; what() is the text the user sees.
class FloatingPointError : public std::runtime_error {
public:
    explicit FloatingPointError(FpFault f);
    FpFault fault() const noexcept { return fault_; }

private:
    FpFault fault_;
};

[[noreturn]] void raise_fault(FpFault f);

namespace fp {

#ifdef VEXORBIA_ARITHMETIC_PORTABLE
inline bool isnan(ext v) { return v.is_nan(); }
inline bool isinf(ext v) { return v.is_inf(); }
inline ext root(double a) { return vx::sqrt(ext(a)); }
#else
inline bool isnan(ext v) { return __builtin_isnan(v); }
inline bool isinf(ext v) { return __builtin_isinf(v); }
inline ext root(double a) { return __builtin_sqrtl(static_cast<ext>(a)); }
#endif

// NaN out of non-NaN operands is an invalid operation (inf - inf, 0 * inf).
inline ext checked(ext r, ext a, ext b)
{
    if (__builtin_expect(isnan(r), 0) && !isnan(a) && !isnan(b))
        raise_fault(FpFault::invalid);
    return r;
}

inline ext add(ext a, ext b) { return checked(a + b, a, b); }
inline ext sub(ext a, ext b) { return checked(a - b, a, b); }
inline ext mul(ext a, ext b) { return checked(a * b, a, b); }

inline ext div(ext a, ext b)
{
    if (__builtin_expect(b == 0, 0)) {
        if (a == 0)
            raise_fault(FpFault::invalid);
        if (!isnan(a) && !isinf(a))
            raise_fault(FpFault::divide_by_zero);
    }
    return checked(a / b, a, b);
}

// Square root of a double to extended precision; sqrt(-0) is -0.
inline ext sqrt(double a)
{
    if (__builtin_expect(a < 0, 0))
        raise_fault(FpFault::invalid);
    return root(a);
}

// Rounds to double; a finite value beyond the double range overflows.
inline double round(ext v)
{
    const double d = static_cast<double>(v);
    if (__builtin_expect(__builtin_isinf(d), 0) && !isinf(v))
        raise_fault(FpFault::overflow);
    return d;
}

// Signalling comparisons: a NaN on either side is an invalid operation.
inline bool less(ext a, ext b)
{
    if (__builtin_expect(isnan(a) || isnan(b), 0))
        raise_fault(FpFault::invalid);
    return a < b;
}
inline bool greater(ext a, ext b) { return less(b, a); }
inline bool equal(ext a, ext b)
{
    if (__builtin_expect(isnan(a) || isnan(b), 0))
        raise_fault(FpFault::invalid);
    return a == b;
}

// Truncation toward zero through a 64-bit signed integer; a value that is
// not finite or lies outside the 64-bit range is an invalid operation.
inline std::int64_t trunc64(ext v)
{
#ifdef VEXORBIA_ARITHMETIC_PORTABLE
    if (!(v < 0x1p63 && v > ext::from_parts(true, 63, 0x8000000000000001u)))
        raise_fault(FpFault::invalid);
    return v.truncate();
#else
    if (!(v < 0x1p63L && v > -0x1p63L - 1))
        raise_fault(FpFault::invalid);
    return static_cast<std::int64_t>(v);
#endif
}

// The low 32 bits of trunc64, read as a signed integer.
inline std::int32_t trunc32(ext v)
{
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(trunc64(v))));
}

// Sine and cosine of a double to extended precision, correctly rounded
// (sim/sine_cosine.h) in both arithmetics; exact 0 and 1 for an argument of
// 0. A NaN passes quietly; an infinity is an invalid operation.
void sincos(double a, ext& s, ext& c);

// The two ways the numeric code runs one formula, written once as a
// template over these. Checked raises each fault where it happens.
struct Checked {
    ext add(ext a, ext b) const { return fp::add(a, b); }
    ext sub(ext a, ext b) const { return fp::sub(a, b); }
    ext mul(ext a, ext b) const { return fp::mul(a, b); }
    ext div(ext a, ext b) const { return fp::div(a, b); }
    ext sqrt(double a) const { return fp::sqrt(a); }
    double round(ext v) const { return fp::round(v); }
    bool equal(ext a, ext b) const { return fp::equal(a, b); }
    bool greater(ext a, ext b) const { return fp::greater(a, b); }
};

// Watched computes the same values without checks and notes any rounded
// value that is not finite. Every formula ends in roundings that any NaN,
// infinity or overflow reaches, so when none was noted no operation could
// have faulted and the values are Checked's; otherwise the caller redoes the
// work with Checked, which faults at the right place.
struct Watched {
    bool non_finite = false;
    ext add(ext a, ext b) const { return a + b; }
    ext sub(ext a, ext b) const { return a - b; }
    ext mul(ext a, ext b) const { return a * b; }
    ext div(ext a, ext b) const { return a / b; }
    ext sqrt(double a) const { return root(a); }
    double round(ext v)
    {
        const double d = static_cast<double>(v);
        non_finite |= !__builtin_isfinite(d);
        return d;
    }
    bool equal(ext a, ext b) const { return a == b; }
    bool greater(ext a, ext b) const { return a > b; }
};

} // namespace fp
} // namespace vx
