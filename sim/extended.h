// SPDX-License-Identifier: MIT
// The portable extended type: the x87 80-bit format (a sign, a 15-bit
// biased exponent and a 64-bit significand with its integer bit) and its
// arithmetic in integers, so that any processor computes the bits the x87
// unit computes in round-to-nearest-even with 64-bit precision and masked
// faults. Invariant: a value is always in the x87's canonical encoding
// (exponent 0 holds zero and the denormals, whose integer bit is clear;
// exponents 1 to 32766 are normal, their integer bit set; 32767 is an
// infinity or a quiet NaN). Operators never raise anything: like the x87
// with its faults masked they give infinities and NaNs, and sim/fp.h raises
// the program's faults. Written with 64-bit integers and unsigned __int128
// where the compiler has it (VEXORBIA_EXTENDED_NO_INT128 forces the plain
// code; an inline namespace keeps both apart).
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SIZEOF_INT128__) && !defined(VEXORBIA_EXTENDED_NO_INT128)
#define VX_EXTENDED_INT128 1
#define VX_EXTENDED_NS extended_int128
#else
#define VX_EXTENDED_INT128 0
#define VX_EXTENDED_NS extended_plain
#endif

namespace vx {
inline namespace VX_EXTENDED_NS {

namespace wide {

// An unsigned 128-bit integer as two halves.
struct U128 {
    std::uint64_t hi = 0, lo = 0;
};

#if VX_EXTENDED_INT128
using native = unsigned __int128;
constexpr native to_native(U128 a) { return (static_cast<native>(a.hi) << 64) | a.lo; }
constexpr U128 from_native(native v)
{
    return {static_cast<std::uint64_t>(v >> 64), static_cast<std::uint64_t>(v)};
}
#endif

constexpr U128 mul(std::uint64_t a, std::uint64_t b)
{
#if VX_EXTENDED_INT128
    return from_native(static_cast<native>(a) * b);
#else
    const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
#endif
}

constexpr U128 add(U128 a, U128 b)
{
    const std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo), lo};
}

// a - b for a >= b.
constexpr U128 sub(U128 a, U128 b) { return {a.hi - b.hi - (a.lo < b.lo), a.lo - b.lo}; }

constexpr bool less(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

constexpr bool is_zero(U128 a) { return (a.hi | a.lo) == 0; }

constexpr int countl_zero(U128 a)
{
    return a.hi ? std::countl_zero(a.hi) : 64 + std::countl_zero(a.lo);
}

// a << n for 0 <= n < 128.
constexpr U128 shl(U128 a, int n)
{
    if (n == 0)
        return a;
    if (n >= 64)
        return {a.lo << (n - 64), 0};
    return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

// a >> n for any n >= 0, with every bit shifted out ORed into bit 0 (the
// sticky bit that keeps a rounding on the right side of a midpoint).
constexpr U128 shr_sticky(U128 a, int n)
{
    if (n == 0)
        return a;
    if (n >= 128)
        return {0, is_zero(a) ? 0u : 1u};
    if (n >= 64) {
        const std::uint64_t lost = a.lo | (n > 64 ? a.hi << (128 - n) : 0);
        return {0, (n == 64 ? a.hi : a.hi >> (n - 64)) | (lost != 0)};
    }
    const std::uint64_t lost = a.lo << (64 - n);
    return {a.hi >> n, ((a.hi << (64 - n)) | (a.lo >> n)) | (lost != 0)};
}

// n / d and n % d for n.hi < d (so that the quotient has 64 bits).
constexpr std::uint64_t div(U128 n, std::uint64_t d, std::uint64_t& rem)
{
#if VX_EXTENDED_INT128
    const native nn = to_native(n);
    rem = static_cast<std::uint64_t>(nn % d);
    return static_cast<std::uint64_t>(nn / d);
#else
    // Two steps of long division by 32-bit digits on the normalised divisor.
    constexpr std::uint64_t b = 1ull << 32;
    const int s = std::countl_zero(d);
    d <<= s;
    const std::uint64_t d1 = d >> 32, d0 = d & 0xffffffffu;
    const std::uint64_t n32 = s ? (n.hi << s) | (n.lo >> (64 - s)) : n.hi;
    const std::uint64_t n10 = n.lo << s;
    const std::uint64_t n1 = n10 >> 32, n0 = n10 & 0xffffffffu;
    std::uint64_t q1 = n32 / d1, r = n32 - q1 * d1;
    while (q1 >= b || q1 * d0 > b * r + n1) {
        --q1;
        r += d1;
        if (r >= b)
            break;
    }
    const std::uint64_t n21 = n32 * b + n1 - q1 * d;
    std::uint64_t q0 = n21 / d1;
    r = n21 - q0 * d1;
    while (q0 >= b || q0 * d0 > b * r + n0) {
        --q0;
        r += d1;
        if (r >= b)
            break;
    }
    rem = (n21 * b + n0 - q0 * d) >> s;
    return q1 * b + q0;
#endif
}

// floor(sqrt(n)) for n with its top bit at bit 126 or 127, and n - root^2.
inline std::uint64_t isqrt(U128 n, U128& rem)
{
    // A double's root is within some 2^12 of the answer; one Newton step in
    // integers and a last correction make it exact.
    const double approx = std::sqrt(static_cast<double>(n.hi) * 0x1p64);
    std::uint64_t t = approx >= 0x1p64 ? ~0ull : static_cast<std::uint64_t>(approx);
    const U128 t2 = mul(t, t);
    std::uint64_t r;
    if (!less(n, t2)) {
        const std::uint64_t step = div(sub(n, t2), t, r) >> 1;
        t = t + step < t ? ~0ull : t + step;
    } else {
        t -= (div(sub(t2, n), t, r) + 1) >> 1;
    }
    while (less(n, mul(t, t)))
        --t;
    while (t != ~0ull && !less(n, mul(t + 1, t + 1)))
        ++t;
    rem = sub(n, mul(t, t));
    return t;
}

} // namespace wide

// One x87 extended value. Construction from a double or an integer is
// exact; the operators round once to nearest even, as the x87 unit does.
class Extended {
public:
    static constexpr int bias = 16383;
    static constexpr std::uint16_t max_exponent_field = 0x7fff;
    static constexpr std::uint64_t integer_bit = 1ull << 63;
    static constexpr std::uint64_t quiet_bit = 1ull << 62;

    constexpr Extended() = default;
    constexpr Extended(double d) { *this = from_double(d); }
    template <std::integral I>
    constexpr Extended(I v)
    {
        if (v == 0)
            return;
        const bool negative = v < 0;
        const std::uint64_t mag =
            negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        const int lz = std::countl_zero(mag);
        set(negative, static_cast<std::uint16_t>(bias + 63 - lz), mag << lz);
    }
    // Exact where long double is the x87 type; elsewhere rounded once.
    Extended(long double v);

    // (-1)^negative * significand * 2^(exponent - 63): with the integer bit
    // set, exponent is that of the leading bit. Exact whenever the value is
    // representable (any normal or denormal value); otherwise rounded to
    // nearest even, overflowing to an infinity.
    static constexpr Extended from_parts(bool negative, std::int32_t exponent,
                                         std::uint64_t significand)
    {
        if (significand == 0)
            return zero(negative);
        const int lz = std::countl_zero(significand);
        return round_pack(negative, exponent - lz, {significand << lz, 0});
    }

    // The x87 encoding: bit 15 the sign, bits 0-14 the biased exponent.
    constexpr std::uint16_t sign_exponent() const { return se_; }
    constexpr std::uint64_t significand() const { return sig_; }
    constexpr bool negative() const { return (se_ >> 15) != 0; }
    constexpr std::uint16_t exponent_field() const { return se_ & max_exponent_field; }

    constexpr bool is_nan() const
    {
        return exponent_field() == max_exponent_field && sig_ != integer_bit;
    }
    constexpr bool is_inf() const
    {
        return exponent_field() == max_exponent_field && sig_ == integer_bit;
    }
    constexpr bool is_finite() const { return exponent_field() != max_exponent_field; }
    constexpr bool is_zero() const { return exponent_field() == 0 && sig_ == 0; }

    static constexpr Extended infinity(bool negative = false)
    {
        return raw(negative, max_exponent_field, integer_bit);
    }
    // The x87's default NaN, which an invalid operation makes.
    static constexpr Extended default_nan()
    {
        return raw(true, max_exponent_field, integer_bit | quiet_bit);
    }
    static constexpr Extended quiet_nan()
    {
        return raw(false, max_exponent_field, integer_bit | quiet_bit);
    }
    static constexpr Extended zero(bool negative = false) { return raw(negative, 0, 0); }

    // Rounds to double once (nearest even), with the double's range:
    // overflow gives an infinity, small values its subnormals or zero.
    constexpr explicit operator double() const;

    // Truncation toward zero; the caller has made sure |v| < 2^63 + 1.
    constexpr std::int64_t truncate() const;

    friend constexpr Extended operator-(Extended a)
    {
        a.se_ ^= 0x8000;
        return a;
    }
    friend constexpr Extended operator+(Extended a, Extended b) { return add(a, b, false); }
    friend constexpr Extended operator-(Extended a, Extended b) { return add(a, b, true); }
    friend constexpr Extended operator*(Extended a, Extended b);
    friend constexpr Extended operator/(Extended a, Extended b);
    friend Extended sqrt(Extended a);

    // Quiet comparisons: a NaN is unordered with everything.
    friend constexpr bool operator==(Extended a, Extended b)
    {
        if (a.is_nan() || b.is_nan())
            return false;
        return (a.is_zero() && b.is_zero()) || (a.se_ == b.se_ && a.sig_ == b.sig_);
    }
    friend constexpr bool operator<(Extended a, Extended b)
    {
        if (a.is_nan() || b.is_nan() || (a.is_zero() && b.is_zero()))
            return false;
        if (a.negative() != b.negative())
            return a.negative();
        return a.negative() ? magnitude_less(b, a) : magnitude_less(a, b);
    }
    friend constexpr bool operator>(Extended a, Extended b) { return b < a; }
    friend constexpr bool operator<=(Extended a, Extended b) { return a < b || a == b; }
    friend constexpr bool operator>=(Extended a, Extended b) { return b < a || a == b; }

#if LDBL_MANT_DIG == 64
    // The same bits as an x87 long double.
    long double to_x87() const
    {
        long double v = 0;
        std::memcpy(&v, &sig_, 8);
        std::memcpy(reinterpret_cast<char*>(&v) + 8, &se_, 2);
        return v;
    }
#endif

private:
    std::uint16_t se_ = 0;
    std::uint64_t sig_ = 0;

    constexpr void set(bool negative, std::uint16_t e, std::uint64_t s)
    {
        se_ = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | e);
        sig_ = s;
    }
    static constexpr Extended raw(bool negative, std::uint16_t e, std::uint64_t s)
    {
        Extended v;
        v.set(negative, e, s);
        return v;
    }

    // Normal (not zero, denormal, infinite or NaN): the common case.
    constexpr bool is_normal() const { return exponent_field() - 1u < max_exponent_field - 1u; }

    static constexpr bool magnitude_less(Extended a, Extended b)
    {
        return a.exponent_field() < b.exponent_field() ||
               (a.exponent_field() == b.exponent_field() && a.sig_ < b.sig_);
    }

    // A finite non-zero value as m * 2^(e - 63) with m's top bit set.
    struct Unpacked {
        bool negative;
        std::int32_t e;
        std::uint64_t m;
    };
    constexpr Unpacked unpack() const
    {
        if (exponent_field() != 0) [[likely]]
            return {negative(), exponent_field() - bias, sig_};
        const int lz = std::countl_zero(sig_);
        return {negative(), 1 - bias - lz, sig_ << lz};
    }

    // (-1)^negative * m * 2^(e - 127), m's top bit set, rounded once to the
    // x87 format (denormal when it lies below the normal range).
    static constexpr Extended round_pack(bool negative, std::int32_t e, wide::U128 m)
    {
        std::int32_t biased = e + bias;
        if (biased < 1) {
            m = wide::shr_sticky(m, 1 - biased);
            biased = 0;
        }
        std::uint64_t s = m.hi;
        if (m.lo > integer_bit || (m.lo == integer_bit && (s & 1))) {
            if (++s == 0) {
                s = integer_bit;
                ++biased;
            } else if (biased == 0 && s == integer_bit) {
                biased = 1; // a denormal rounded up to the smallest normal
            }
        }
        if (biased >= max_exponent_field)
            return infinity(negative);
        return raw(negative, static_cast<std::uint16_t>(biased), s);
    }

    // The NaN an operation on a NaN gives: the NaN operand, made quiet (of
    // two, the one with the larger significand).
    static constexpr Extended propagate(Extended a, Extended b)
    {
        Extended r = !a.is_nan() || (b.is_nan() && b.sig_ > a.sig_) ? b : a;
        r.sig_ |= quiet_bit;
        return r;
    }

    static constexpr Extended from_double(double d);
    static constexpr Extended add(Extended a, Extended b, bool subtract);
    static Extended root(Extended a);
};

constexpr Extended Extended::from_double(double d)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
    const bool neg = (bits >> 63) != 0;
    const std::uint32_t e = static_cast<std::uint32_t>(bits >> 52) & 0x7ff;
    const std::uint64_t frac = bits & ((1ull << 52) - 1);
    if (e == 0x7ff)
        return frac == 0 ? infinity(neg)
                         : raw(neg, max_exponent_field, integer_bit | quiet_bit | (frac << 11));
    if (e == 0) {
        if (frac == 0)
            return zero(neg);
        const int lz = std::countl_zero(frac);
        return raw(neg, static_cast<std::uint16_t>(bias - 1011 - lz), frac << lz);
    }
    return raw(neg, static_cast<std::uint16_t>(e - 1023 + bias), integer_bit | (frac << 11));
}

constexpr Extended::operator double() const
{
    const std::uint64_t sign = negative() ? 1ull << 63 : 0;
    const std::int32_t exponent = exponent_field() - bias;
    if (exponent >= -1022 && exponent <= 1023) {
        // A normal double (the common case): a carry out of the rounded
        // significand runs into the exponent, up to an infinity.
        const std::uint64_t keep = sig_ >> 11, rest = sig_ & 0x7ff;
        const std::uint64_t r = keep + (rest > 0x400 || (rest == 0x400 && (keep & 1)));
        return std::bit_cast<double>(sign |
                                     ((static_cast<std::uint64_t>(exponent + 1022) << 52) + r));
    }
    if (exponent_field() == max_exponent_field) {
        const std::uint64_t payload =
            is_nan() ? (1ull << 51) | ((sig_ >> 11) & ((1ull << 52) - 1)) : 0;
        return std::bit_cast<double>(sign | (0x7ffull << 52) | payload);
    }
    if (is_zero())
        return std::bit_cast<double>(sign);
    const Unpacked u = unpack();
    if (u.e > 1023)
        return std::bit_cast<double>(sign | (0x7ffull << 52));
    // Below the normal doubles: keep what bits of the subnormal there are.
    const int shift = 11 + (-1022 - u.e);
    if (shift > 64)
        return std::bit_cast<double>(sign);
    const std::uint64_t keep = shift == 64 ? 0 : u.m >> shift;
    const std::uint64_t rest = shift == 64 ? u.m : u.m << (64 - shift);
    std::uint64_t r = keep + (rest > integer_bit || (rest == integer_bit && (keep & 1)));
    // A subnormal double: a carry into bit 52 makes the smallest normal.
    return std::bit_cast<double>(sign | r);
}

constexpr std::int64_t Extended::truncate() const
{
    if (!is_finite() || exponent_field() < bias)
        return 0;
    const std::int32_t e = exponent_field() - bias;
    const std::uint64_t mag = e >= 63 ? sig_ : sig_ >> (63 - e);
    return static_cast<std::int64_t>(negative() ? 0 - mag : mag);
}

constexpr Extended Extended::add(Extended a, Extended b, bool subtract)
{
    if (!a.is_normal() || !b.is_normal()) [[unlikely]] {
        if (a.is_nan() || b.is_nan())
            return propagate(a, b);
        if (subtract)
            b.se_ ^= 0x8000;
        if (a.is_inf() || b.is_inf()) {
            if (a.is_inf() && b.is_inf() && a.negative() != b.negative())
                return default_nan();
            return a.is_inf() ? a : b;
        }
        if (a.is_zero())
            return b.is_zero() ? zero(a.negative() && b.negative()) : b;
        if (b.is_zero())
            return a;
    } else if (subtract) {
        b.se_ ^= 0x8000;
    }
    Unpacked x = a.unpack(), y = b.unpack();
    if (x.e < y.e || (x.e == y.e && x.m < y.m)) {
        const Unpacked t = x;
        x = y;
        y = t;
    }
    // Both significands at bits 126..63, the smaller shifted to its place.
    const wide::U128 big = wide::shr_sticky({x.m, 0}, 1);
    const wide::U128 small = wide::shr_sticky(wide::shr_sticky({y.m, 0}, 1), x.e - y.e);
    wide::U128 s;
    if (x.negative == y.negative) {
        s = wide::add(big, small);
    } else {
        s = wide::sub(big, small);
        if (wide::is_zero(s))
            return zero(false);
    }
    const int lz = wide::countl_zero(s);
    return round_pack(x.negative, x.e + 1 - lz, wide::shl(s, lz));
}

constexpr Extended operator*(Extended a, Extended b)
{
    const bool neg = a.negative() != b.negative();
    if (!a.is_normal() || !b.is_normal()) [[unlikely]] {
        if (a.is_nan() || b.is_nan())
            return Extended::propagate(a, b);
        if (a.is_inf() || b.is_inf()) {
            if (a.is_zero() || b.is_zero())
                return Extended::default_nan();
            return Extended::infinity(neg);
        }
        if (a.is_zero() || b.is_zero())
            return Extended::zero(neg);
    }
    const Extended::Unpacked x = a.unpack(), y = b.unpack();
    const wide::U128 p = wide::mul(x.m, y.m);
    const int lz = wide::countl_zero(p);
    return Extended::round_pack(neg, x.e + y.e + 1 - lz, wide::shl(p, lz));
}

constexpr Extended operator/(Extended a, Extended b)
{
    if (a.is_nan() || b.is_nan())
        return Extended::propagate(a, b);
    const bool neg = a.negative() != b.negative();
    if (a.is_inf())
        return b.is_inf() ? Extended::default_nan() : Extended::infinity(neg);
    if (b.is_inf())
        return Extended::zero(neg);
    if (b.is_zero())
        return a.is_zero() ? Extended::default_nan() : Extended::infinity(neg);
    if (a.is_zero())
        return Extended::zero(neg);
    const Extended::Unpacked x = a.unpack(), y = b.unpack();
    // A 64-bit quotient with its top bit set, then its remainder as the
    // rounding's bits: below, at or above half of the last place.
    std::uint64_t r = 0, q;
    std::int32_t e;
    if (x.m >= y.m) {
        q = wide::div({x.m >> 1, x.m << 63}, y.m, r);
        e = x.e - y.e;
    } else {
        q = wide::div({x.m, 0}, y.m, r);
        e = x.e - y.e - 1;
    }
    const std::uint64_t half = y.m - r;
    const std::uint64_t rest = r == 0      ? 0
                               : r < half  ? 1ull << 62
                               : r == half ? 1ull << 63
                                           : 3ull << 62;
    return Extended::round_pack(neg, e, {q, rest});
}

inline Extended Extended::root(Extended a)
{
    if (a.is_nan())
        return propagate(a, a);
    if (a.is_zero())
        return a;
    if (a.negative())
        return default_nan();
    if (a.is_inf())
        return a;
    const Unpacked x = a.unpack();
    // m 2^(e-63) = n 2^(2k): the root is isqrt(n) 2^k with 64 bits, never
    // exactly half-way (an exact root has at most 32 bits).
    const bool odd = (x.e & 1) != 0;
    const wide::U128 n = odd ? wide::U128{x.m, 0} : wide::shr_sticky({x.m, 0}, 1);
    wide::U128 rem;
    const std::uint64_t s = wide::isqrt(n, rem);
    const std::uint64_t rest = wide::is_zero(rem)        ? 0
                               : wide::less({0, s}, rem) ? 3ull << 62
                                                         : 1ull << 62;
    return round_pack(false, x.e >> 1, {s, rest});
}

inline Extended sqrt(Extended a) { return Extended::root(a); }

inline Extended::Extended(long double v)
{
#if LDBL_MANT_DIG == 64
    std::memcpy(&sig_, &v, 8);
    std::memcpy(&se_, reinterpret_cast<const char*>(&v) + 8, 2);
#elif LDBL_MANT_DIG == 53
    *this = from_double(static_cast<double>(v));
#else
    if (std::isnan(v)) {
        *this = raw(std::signbit(v), max_exponent_field, integer_bit | quiet_bit);
        return;
    }
    if (std::isinf(v) || v == 0) {
        *this = std::isinf(v) ? infinity(std::signbit(v)) : zero(std::signbit(v));
        return;
    }
    // The significand's 128 leading bits as two integers (exact: a wider
    // long double has at most 113), then one rounding.
    int e = 0;
    const long double m = std::frexp(std::fabs(v), &e) * 0x1p64L;
    const long double hi = std::floor(m);
    const auto lo = static_cast<std::uint64_t>((m - hi) * 0x1p64L);
    *this = round_pack(std::signbit(v), e - 1, {static_cast<std::uint64_t>(hi), lo});
#endif
}

} // namespace VX_EXTENDED_NS
} // namespace vx

template <>
class std::numeric_limits<vx::Extended> {
public:
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    static constexpr int digits = 64;
    static constexpr int radix = 2;
    static constexpr vx::Extended infinity() { return vx::Extended::infinity(); }
    static constexpr vx::Extended quiet_NaN() { return vx::Extended::quiet_nan(); }
    static constexpr vx::Extended max() { return vx::Extended::from_parts(false, 16383, ~0ull); }
    static constexpr vx::Extended lowest() { return -max(); }
    static constexpr vx::Extended min()
    {
        return vx::Extended::from_parts(false, -16382, 1ull << 63);
    }
    static constexpr vx::Extended denorm_min()
    {
        return vx::Extended::from_parts(false, -16382, 1);
    }
    static constexpr vx::Extended epsilon()
    {
        return vx::Extended::from_parts(false, -63, 1ull << 63);
    }
};
