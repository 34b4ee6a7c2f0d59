// SPDX-License-Identifier: MIT
// The ASCII character classes and small texts shared by the number texts and
// the system file. Pure functions of bytes, independent of the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Space, tab, line feed, vertical tab, form feed, carriage return; a byte of
// 128 or above is never white space.
constexpr bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

// The value of a hexadecimal digit of either case, -1 for any other byte.
constexpr int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Skips an optional '+' or '-' at text[i]; true for '-'.
constexpr bool read_sign(std::string_view text, std::size_t& i)
{
    if (i >= text.size() || (text[i] != '+' && text[i] != '-'))
        return false;
    return text[i++] == '-';
}

// "+INF", "-INF", "+NAN", "-NAN" by the sign bit; value is not finite.
std::string signed_non_finite_text(double value);

// The other way: "INF" or "NAN" at text[i], right after a sign that
// read_sign took (`negative` is what it gave), sets value to the infinity or
// quiet NaN with that sign and moves i past the word; false, with nothing
// changed, for anything else.
bool read_non_finite_word(std::string_view text, std::size_t& i, bool negative, double& value);

// Plain decimal: '-' for negative values, no '+', no leading zeros.
std::string int_to_text(std::int32_t value);

// The magnitude of a decimal text "digits[.digits][e[+-]digits]" that
// from_chars found out of range: infinity when the power of ten of its first
// non-zero digit is 0 or more, else 0.
double out_of_range_magnitude(std::string_view decimal);

} // namespace vx
