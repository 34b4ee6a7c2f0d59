// SPDX-License-Identifier: MIT
#include "text/units.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/chars.h"

namespace vx {

namespace {

// A natural number in base 2^32, least significant limb first, no leading
// zero limbs: just enough arithmetic for one exact quotient.
class Natural {
public:
    // Zero becomes an empty list of limbs, the one form that zero() recognises.
    explicit Natural(std::uint64_t v = 0)
    {
        for (; v != 0; v >>= 32)
            limbs_.push_back(static_cast<std::uint32_t>(v));
    }

    bool zero() const { return limbs_.empty(); }

    // Replaces the number by itself x m + a. The 64-bit step cannot overflow: (2^32 - 1)^2 + 2^32
    // - 1 is below 2^64. On zero only the carry remains, so a becomes the first limb; m = 0 leaves
    // zero limbs, which trim removes.
    void multiply_add(std::uint32_t m, std::uint32_t a)
    {
        std::uint64_t carry = a;
        for (std::uint32_t& l : limbs_) {
            const std::uint64_t t = std::uint64_t{l} * m + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        trim();
    }

    void multiply(std::uint64_t m)
    {
        // m = hi 2^32 + lo: this x lo + (this x hi) 2^32.
        Natural high = *this;
        // The copy in high must be taken before this call overwrites the limbs. For m below 2^32
        // high turns into zero, and adding it changes nothing.
        multiply_add(static_cast<std::uint32_t>(m), 0);
        high.multiply_add(static_cast<std::uint32_t>(m >> 32), 0);
        high.shift_left(32);
        add(high);
    }

    void multiply_power_of_ten(std::int64_t n)
    {
        // 10^9 is the largest power of ten that fits a 32-bit factor, so n = 24 takes two of these
        // steps and six single tens.
        for (; n >= 9; n -= 9)
            multiply_add(1000000000u, 0);
        for (; n > 0; --n)
            multiply_add(10u, 0);
    }

    void shift_left(std::int64_t bits)
    {
        // Zero has to stay without limbs; inserting low ones would break the rule that the top
        // limb is not 0.
        if (zero() || bits <= 0)
            return;
        const std::size_t whole = static_cast<std::size_t>(bits / 32);
        const int part = static_cast<int>(bits % 32);
        limbs_.insert(limbs_.begin(), whole, 0u);
        // For whole limbs the bit loop must be skipped, because a shift by 32 - 0 bits is
        // undefined for a 32-bit value.
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::size_t i = whole; i < limbs_.size(); ++i) {
                const std::uint32_t l = limbs_[i];
                limbs_[i] = (l << part) | carry;
                carry = l >> (32 - part);
            }
            if (carry != 0)
                limbs_.push_back(carry);
        }
    }

    // Full limbs below the top count 32 bits each: 2^32 is stored as {0, 1} and has 32 + 1 = 33
    // bits.
    std::int64_t bit_length() const
    {
        if (zero())
            return 0;
        std::int64_t n = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
        for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1)
            ++n;
        return n;
    }

    friend int compare(const Natural& a, const Natural& b)
    {
        // More limbs means a larger number only because no operation leaves zero limbs at the top.
        if (a.limbs_.size() != b.limbs_.size())
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i])
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

    void add(const Natural& b)
    {
        // One limb more than the longer operand gives the last carry a place; trim drops it when
        // unused.
        limbs_.resize(std::max(limbs_.size(), b.limbs_.size()) + 1, 0u);
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t t = carry + limbs_[i] + (i < b.limbs_.size() ? b.limbs_[i] : 0u);
            limbs_[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        trim();
    }

    // this - b, for b <= this.
    void subtract(const Natural& b)
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t t = std::int64_t{limbs_[i]} - borrow -
                             (i < b.limbs_.size() ? std::int64_t{b.limbs_[i]} : 0);
            // A negative t borrows 2^32 from the next limb: 0 - 1 stores 4294967295 and passes on
            // a borrow of 1.
            borrow = t < 0;
            limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        trim();
    }

private:
    // Restores the invariant that zero, bit_length and compare rely on, after any operation that
    // may leave zero limbs at the top.
    void trim()
    {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

// n / d (n, d > 0) rounded to the nearest double, ties to even.
double rounded_quotient(Natural n, Natural d)
{
    // 2^l <= n / d < 2^(l + 1).
    std::int64_t l = n.bit_length() - d.bit_length();
    {
        Natural a = n, b = d;
        (l >= 0 ? b : a).shift_left(l >= 0 ? l : -l);
        // The difference of the bit lengths is either right or one too large. For 1 / 3 it is 1 -
        // 2 = -1; comparing 2 with 3 lowers it to -2, and 1/4 <= 1/3 < 1/2 holds.
        if (compare(a, b) < 0)
            --l;
    }
    if (l > 1023)
        return std::numeric_limits<double>::infinity();
    if (l < -1076) // below half the smallest subnormal
        return 0;
    // q = floor(n / (d 2^u)) has at most 53 bits.
    const std::int64_t u = std::max<std::int64_t>(l - 52, -1074);
    (u >= 0 ? d : n).shift_left(u >= 0 ? u : -u);
    std::uint64_t q = 0;
    // Binary long division from the highest bit down. What is left of n stays below d x 2^(bit +
    // 1), so one subtraction a bit is enough. When l is below u the loop does not run and q stays
    // 0, leaving the result to the rounding.
    for (std::int64_t bit = l - u; bit >= 0; --bit) {
        Natural shifted = d;
        shifted.shift_left(bit);
        if (compare(n, shifted) >= 0) {
            n.subtract(shifted);
            q |= std::uint64_t{1} << bit;
        }
    }
    // n is the remainder now: round up past half of d, or at half to even.
    n.shift_left(1);
    // Doubling the remainder compares it with half of d without needing a fraction.
    const int half = n.zero() ? -1 : compare(n, d);
    if (half > 0 || (half == 0 && (q & 1) != 0))
        ++q;
    // Rounding up can make q 2^53, which a double still holds exactly. Since u is never below
    // -1074, ldexp does not round a second time for subnormals; past the largest double it gives
    // infinity.
    return std::ldexp(static_cast<double>(q), static_cast<int>(u));
}

// IAU 2015 nominal GM values divided by G = 6.67430e-11 (CODATA 2018):
// GM x 10^k / 667430, GM in m^3 s^-2 as an integer times a power of ten.
const std::vector<Unit> unit_table = {
    {"s", Quantity::time, 1, 0, 1},
    {"min", Quantity::time, 60, 0, 1},
    {"h", Quantity::time, 3600, 0, 1},
    {"d", Quantity::time, 86400, 0, 1},
    {"yr", Quantity::time, 31557600, 0, 1}, // Julian year, 365.25 d
    {"m", Quantity::length, 1, 0, 1},
    {"km", Quantity::length, 1000, 0, 1},
    {"au", Quantity::length, 149597870700, 0, 1},
    {"m/s", Quantity::speed, 1, 0, 1},
    {"km/s", Quantity::speed, 1000, 0, 1},
    {"kg", Quantity::mass, 1, 0, 1},
    {"Mearth", Quantity::mass, 3986004, 24, 667430}, // 3.986004e14 / 6.67430e-11
    {"Mjup", Quantity::mass, 12668653, 26, 667430},  // 1.2668653e17 / 6.67430e-11
    {"Msun", Quantity::mass, 13271244, 29, 667430},  // 1.3271244e20 / 6.67430e-11
};

} // namespace

const char* quantity_name(Quantity q)
{
    switch (q) {
        case Quantity::time:
            return "a time";
        case Quantity::length:
            return "a length";
        case Quantity::speed:
            return "a speed";
        case Quantity::mass:
            return "a mass";
    }
    return "";
}

const std::vector<Unit>& units() { return unit_table; }

// The symbol must match exactly, including case; the unit is returned as a copy.
std::optional<Unit> find_unit(std::string_view symbol)
{
    for (const Unit& u : unit_table)
        if (symbol == u.symbol)
            return u;
    return std::nullopt;
}

// Takes the longest symbol that ends the text, since "km/s" also ends in "m/s" and "s". White
// space after the unit is dropped, but a blank before it stays with the number: "5 km" splits into
// "5 " and "km". Without a known symbol the whole text is the number.
UnitSplit split_unit(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && is_blank(text[end - 1]))
        --end;
    const std::string_view t = text.substr(0, end);
    std::string_view best;
    for (const Unit& u : unit_table) {
        const std::string_view symbol = u.symbol;
        if (symbol.size() > best.size() && t.size() >= symbol.size() &&
            t.substr(t.size() - symbol.size()) == symbol)
            best = symbol;
    }
    return {t.substr(0, t.size() - best.size()), best};
}

// Keeps the number as an exact fraction and rounds only once, at the end. "1.5" in km becomes 15
// with power -1, then 15 x 1000 / 10 = 1500. The whole text must be a number, so a blank anywhere
// gives nullopt.
std::optional<double> scaled_decimal(std::string_view t, const Unit& unit)
{
    std::size_t p = 0;
    const bool negative = read_sign(t, p);
    Natural n;
    std::int64_t power = unit.power; // of ten
    std::size_t digits = 0;
    bool any_nonzero = false;
    const auto digit = [&](char c, bool fraction) {
        ++digits;
        if (c != '0')
            any_nonzero = true;
        // Leading zeros add nothing; the rest are taken whole.
        if (any_nonzero)
            n.multiply_add(10u, static_cast<std::uint32_t>(c - '0'));
        // Counts leading zeros as well, although they leave n alone: "0.05" ends with n = 5 and
        // power two lower.
        if (fraction)
            --power;
    };
    for (; p < t.size() && is_digit(t[p]); ++p)
        digit(t[p], false);
    if (p < t.size() && t[p] == '.')
        for (++p; p < t.size() && is_digit(t[p]); ++p)
            digit(t[p], true);
    // Rejects "." and a lone sign, while "5." and ".5" pass.
    if (digits == 0)
        return std::nullopt;
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        const bool exp_negative = read_sign(t, p);
        if (p >= t.size() || !is_digit(t[p]))
            return std::nullopt;
        // Saturated: far beyond any double either way.
        std::int64_t e = 0;
        for (; p < t.size() && is_digit(t[p]); ++p)
            e = std::min<std::int64_t>(e * 10 + (t[p] - '0'), 100000000);
        power += exp_negative ? -e : e;
    }
    if (p != t.size())
        return std::nullopt;
    const double sign = negative ? -1.0 : 1.0;
    // Returns before the quotient, which needs n above 0; multiplying by sign keeps "-0" a
    // negative zero.
    if (n.zero())
        return sign * 0.0;
    // The number's magnitude is below 10^(bits / 3 + power + 1); the factors
    // are below 10^31.
    const std::int64_t magnitude = n.bit_length() * 30103 / 100000 + power;
    // Deciding extreme cases here avoids multiplying out a power of ten that may run to a hundred
    // million. The limits are loose: "1e400" in kg still goes through the division and becomes
    // infinity there.
    if (magnitude > 400)
        return sign * std::numeric_limits<double>::infinity();
    if (magnitude < -400 - static_cast<std::int64_t>(digits))
        return sign * 0.0;
    n.multiply(unit.numerator);
    // A negative power multiplies the denominator instead, so both sides stay integers. One Mearth
    // is 3986004 x 10^24 / 667430, about 5.972e24 kg.
    Natural d(unit.denominator);
    (power >= 0 ? n : d).multiply_power_of_ten(power >= 0 ? power : -power);
    return sign * rounded_quotient(n, d);
}

} // namespace vx
