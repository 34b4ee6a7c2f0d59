// SPDX-License-Identifier: MIT
#include "text/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vx {
namespace {

// Index of the first character after the leading white space; a byte of 128
// or above is no white space and ends the skipping.
std::size_t skip_blanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    return i;
}

// The text exactly as typed, but a NUL byte, which would end the message,
// shown as \x00.
std::string shown(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\0')
            out += "\\x00";
        else
            out += c;
    }
    return out;
}

[[noreturn]] void not_an_integer(std::string_view text)
{
    throw ConversionError("'" + shown(text) + "' is not a valid integer value");
}

// The precision N of a "%.Ne" format.
int scientific_precision(std::string_view format)
{
    if (format.size() < 4 || format.substr(0, 2) != "%." || format.back() != 'e')
        throw std::invalid_argument("unsupported number format");
    const std::string_view digits = format.substr(2, format.size() - 3);
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || !is_digit(digits.front()))
        throw std::invalid_argument("unsupported number format");
    return n;
}

// The text must leave room for the terminating zero of a buffer of `capacity`.
void check_fits(std::size_t length, int capacity)
{
    if (capacity <= 0 || length >= static_cast<std::size_t>(capacity))
        throw std::length_error("number text does not fit its buffer");
}

// The exact decimal digits of a finite non-zero magnitude, rounded half up to
// 15 significant digits with trailing zeros dropped, and the exponent E with
// value = 0.digits x 10^E.
struct Decimal15 {
    std::string digits;
    int exponent;
};

Decimal15 round_to_15(double magnitude)
{
    // A double has at most 767 significant decimal digits, so 767 digits after
    // the first one hold its exact expansion.
    std::array<char, 800> buf;
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                   std::chars_format::scientific, 767);
    const std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const std::size_t e_pos = text.find('e');
    int exp10 = 0;
    std::from_chars(text.data() + e_pos + (text[e_pos + 1] == '+' ? 2 : 1),
                    text.data() + text.size(), exp10);

    // text is "d.ddd...e+xx": digit k (0-based) sits at k for k = 0, else k + 1.
    std::string digits;
    digits.push_back(text[0]);
    digits.append(text.substr(2, 14));
    if (text[16] >= '5') {
        std::size_t k = digits.size();
        while (k > 0 && digits[k - 1] == '9')
            digits[--k] = '0';
        if (k == 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exp10;
        } else {
            ++digits[k - 1];
        }
    }
    while (digits.back() == '0')
        digits.pop_back();
    return {digits, exp10 + 1};
}

} // namespace

std::string format_number(double value, std::string_view format, int capacity)
{
    const int n = scientific_precision(format);

    if (std::isinf(value) || std::isnan(value)) {
        std::string text = signed_non_finite_text(value);
        check_fits(text.size(), capacity);
        return text;
    }

    // Every finite text holds at least one digit, the N decimals, the point
    // (when N > 0) and "e+00"; checked first so that a huge N allocates nothing.
    check_fits(static_cast<std::size_t>(n) + (n > 0 ? 6 : 5), capacity);

    if (value == 0) {
        std::string text = "0";
        if (n > 0)
            text += '.' + std::string(static_cast<std::size_t>(n), '0');
        text += "e+00";
        return text;
    }

    std::string text(static_cast<std::size_t>(n) + 16, '\0');
    const auto res = std::to_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::scientific, n);
    text.resize(static_cast<std::size_t>(res.ptr - text.data()));
    check_fits(text.size(), capacity);
    return text;
}

std::string float_to_text(double value, char separator)
{
    if (std::isinf(value))
        return "INF";
    if (std::isnan(value))
        return "NAN";
    if (value == 0)
        return "0";

    const Decimal15 d = round_to_15(std::fabs(value));
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;

    std::string text = std::signbit(value) ? "-" : "";
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            text += '0';
            text += separator;
            text.append(static_cast<std::size_t>(-e), '0');
            text += d.digits;
        } else if (n <= e) {
            text += d.digits;
            text.append(static_cast<std::size_t>(e - n), '0');
        } else {
            text.append(d.digits, 0, static_cast<std::size_t>(e));
            text += separator;
            text.append(d.digits, static_cast<std::size_t>(e));
        }
    } else {
        text += d.digits[0];
        if (n > 1) {
            text += separator;
            text.append(d.digits, 1);
        }
        text += 'E';
        text += int_to_text(e - 1);
    }
    return comma_to_point(text);
}

std::string comma_to_point(std::string_view text)
{
    std::string result(text);
    const std::size_t comma = result.find(',');
    if (comma != std::string::npos)
        result[comma] = '.';
    return result;
}

namespace {

// A decimal mantissa: value = digits x 10^exp10, keeping at most 19
// significant digits; leading zeros are not significant.
struct Mantissa {
    std::string digits;
    std::int64_t exp10 = 0;
    bool any_digit = false;
};

// Digits with at most one '.' among them, from text[i]; i ends after them.
Mantissa read_mantissa(std::string_view text, std::size_t& i)
{
    constexpr std::size_t max_digits = 19;
    Mantissa m;
    bool seen_point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !seen_point) {
            seen_point = true;
            continue;
        }
        if (!is_digit(c))
            break;
        m.any_digit = true;
        if (c == '0' && m.digits.empty()) {
            if (seen_point)
                --m.exp10;
        } else if (m.digits.size() < max_digits) {
            m.digits += c;
            if (seen_point)
                --m.exp10;
        } else if (!seen_point) {
            ++m.exp10;
        }
    }
    return m;
}

// The power of ten of a mantissa and its exponent together saturates here,
// well beyond the double range.
constexpr std::int64_t exp_limit = 100000;

// "e" or "E", an optional sign and digits from text[i]; 0 when no digit
// follows, since "e" without digits is not part of the number. The written
// exponent saturates only beyond any mantissa's own power of ten (a text
// is shorter than 10^17 characters), so that the sum of the two is right.
std::int64_t read_exponent(std::string_view text, std::size_t i)
{
    constexpr std::int64_t written_limit = 100'000'000'000'000'000;
    if (i >= text.size() || (text[i] != 'e' && text[i] != 'E'))
        return 0;
    std::size_t j = i + 1;
    const bool exp_negative = read_sign(text, j);
    std::int64_t e = 0;
    for (; j < text.size() && is_digit(text[j]); ++j)
        if (e < written_limit)
            e = e * 10 + (text[j] - '0');
    return exp_negative ? -e : e;
}

// The nearest double to digits x 10^exp10; infinity or 0 beyond the range.
double nearest_double(const std::string& digits, std::int64_t exp10)
{
    if (digits.empty())
        return 0.0;
    exp10 = std::clamp(exp10, -exp_limit, exp_limit);
    const std::string normalised = digits + 'e' + int_to_text(static_cast<std::int32_t>(exp10));
    double magnitude = 0.0;
    const std::errc ec =
        std::from_chars(normalised.data(), normalised.data() + normalised.size(), magnitude).ec;
    if (ec == std::errc::result_out_of_range)
        magnitude = out_of_range_magnitude(normalised);
    return magnitude;
}

} // namespace

double text_to_float(std::string_view text)
{
    std::size_t i = skip_blanks(text);
    const std::size_t sign_at = i;
    const bool negative = read_sign(text, i);
    // Only directly after a sign: "INF" and "NAN".
    double non_finite;
    if (i > sign_at && read_non_finite_word(text, i, negative, non_finite))
        return non_finite;
    const Mantissa m = read_mantissa(text, i);
    if (!m.any_digit)
        return 0.0;
    const double magnitude = nearest_double(m.digits, m.exp10 + read_exponent(text, i));
    return negative ? -magnitude : magnitude;
}

std::int32_t text_to_int(std::string_view text)
{
    std::size_t i = skip_blanks(text);
    const bool negative = read_sign(text, i);
    std::uint32_t value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::int32_t text_to_count(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string_view rest = text.substr(i);
    if (rest.empty())
        not_an_integer(text);

    std::size_t prefix = 0;
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')
        prefix = 1;
    else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        prefix = 2;

    if (prefix > 0) {
        std::string_view hex = rest.substr(prefix);
        if (hex.empty())
            not_an_integer(text);
        std::uint32_t value = 0;
        int significant = 0;
        for (const char c : hex) {
            const int digit = hex_value(c);
            if (digit < 0)
                not_an_integer(text);
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                not_an_integer(text);
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty())
        not_an_integer(text);
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const char c : rest) {
        if (!is_digit(c))
            not_an_integer(text);
        value = value * 10 + (c - '0');
        if (value > limit)
            not_an_integer(text);
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace vx
