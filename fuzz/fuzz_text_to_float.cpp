// SPDX-License-Identifier: MIT
// text_to_float on any text, against a plain reading of its rules: the
// longest valid beginning, at most 19 significant digits, then the C
// library's correctly rounded strtod (the process keeps the "C" locale).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/number_text.h"

namespace {

// Reads the text a second way and compares the results. expected() makes one pass: blanks, sign, a
// signed INF or NAN, then digits gathered as a whole number with a power of ten, which strtod
// rounds just once. same() then compares the two doubles through their hex() texts, except that
// NaNs need only agree in sign.
bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

double expected(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && blank(t[i]))
        ++i;
    bool negative = false;
    bool sign = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        sign = true;
        ++i;
    }
    const double inf = std::numeric_limits<double>::infinity();
    if (sign && t.substr(i, 3) == "INF")
        return negative ? -inf : inf;
    if (sign && t.substr(i, 3) == "NAN")
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);

    std::string significant;
    long long offset = 0; // value = significant x 10^offset
    bool any = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] == '.' && !point) {
            point = true;
        } else if (digit(t[i])) {
            any = true;
            if (significant.empty() && t[i] == '0') {
                // Leading zeros use up none of the 19 digits but still move the point: "0.00123"
                // ends as 123 with offset -5.
                offset -= point;
            } else if (significant.size() < 19) {
                significant += t[i];
                offset -= point;
            } else {
                // Digits past the 19th are cut off, not rounded; before the point each still
                // multiplies the value by ten.
                offset += !point;
            }
        } else {
            break;
        }
    }
    // Without a digit the result is plain zero even after a minus, whereas "-0" goes on to give
    // negative zero.
    if (!any)
        return 0.0;
    if (i + 1 < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        bool exp_negative = false;
        if (t[j] == '+' || t[j] == '-')
            exp_negative = t[j++] == '-';
        long long e = 0;
        // The cap keeps e from overflowing however many digits follow.
        for (; j < t.size() && digit(t[j]); ++j)
            e = std::min(e * 10 + (t[j] - '0'), 1'000'000'000'000LL);
        offset += exp_negative ? -e : e;
    }
    double magnitude = 0.0;
    if (!significant.empty()) {
        // Clamped only after exponent and point shift are added, so that large opposite shifts can
        // cancel. With at most 19 digits, either limit still lies far outside the range of double.
        offset = std::max(-10'000'000LL, std::min(offset, 10'000'000LL));
        const std::string text = significant + "e" + std::to_string(offset);
        magnitude = std::strtod(text.c_str(), nullptr);
    }
    return negative ? -magnitude : magnitude;
}

bool same(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return vx::fuzz::hex(a) == vx::fuzz::hex(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double got = vx::text_to_float(text);
    const double want = expected(text);
    vx::fuzz::check(same(got, want), "text_to_float gave " + vx::fuzz::hex(got) + ", expected " +
                                         vx::fuzz::hex(want));
    return 0;
}
