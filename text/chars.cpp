// SPDX-License-Identifier: MIT
#include "text/chars.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace vx {

// Converts non-finite doubles and 32-bit integers to ASCII text, reads the words INF and NAN, and
// decides between infinity and 0 for decimals out of range. Writing and reading both carry the
// sign bit, so even a NaN keeps its sign. Nothing is shared between calls.
std::string signed_non_finite_text(double value)
{
    std::string text = std::signbit(value) ? "-" : "+";
    text += std::isinf(value) ? "INF" : "NAN";
    return text;
}

bool read_non_finite_word(std::string_view text, std::size_t& i, bool negative, double& value)
{
    // substr throws for a start beyond the end, hence the min; at the end the word is empty and
    // fails the test.
    const std::string_view word = text.substr(std::min(i, text.size()), 3);
    if (word != "INF" && word != "NAN")
        return false;
    const double v = word == "INF" ? std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::quiet_NaN();
    value = std::copysign(v, negative ? -1.0 : 1.0);
    i += 3;
    return true;
}

std::string int_to_text(std::int32_t value)
{
    // The longest text, "-2147483648", has 11 characters.
    std::array<char, 12> buf;
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), res.ptr);
}

double out_of_range_magnitude(std::string_view num)
{
    // Only the sign of the leading digit's power matters, so the exponent
    // saturates.
    std::int64_t lead = 0;
    bool found = false;
    std::size_t i = 0;
    std::size_t int_digits = 0;
    while (i < num.size() && is_digit(num[i]))
        ++i, ++int_digits;
    for (std::size_t k = 0; k < int_digits && !found; ++k)
        if (num[k] != '0') {
            // In "00120" the first non-zero digit is at k = 2 of 5, so its power is 2.
            lead = static_cast<std::int64_t>(int_digits - 1 - k);
            found = true;
        }
    if (i < num.size() && num[i] == '.') {
        ++i;
        for (std::int64_t j = 0; i < num.size() && is_digit(num[i]); ++i, ++j)
            if (!found && num[i] != '0') {
                // "0.005" finds its digit at j = 2, giving -3.
                lead = -(j + 1);
                found = true;
            }
    }
    std::int64_t exp = 0;
    bool exp_negative = false;
    if (i < num.size()) { // 'e' or 'E'
        ++i;
        if (i < num.size() && (num[i] == '+' || num[i] == '-'))
            exp_negative = num[i++] == '-';
        for (; i < num.size() && is_digit(num[i]); ++i)
            exp = std::min<std::int64_t>(exp * 10 + (num[i] - '0'), 1'000'000'000);
    }
    // "0.001e400" gives -3 + 400 = 397, so infinity; "5e-400" gives 0.
    return lead + (exp_negative ? -exp : exp) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

} // namespace vx
