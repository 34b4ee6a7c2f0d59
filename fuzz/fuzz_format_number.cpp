// SPDX-License-Identifier: MIT
// format_number with "%.4e" and "%.3e" on any double: the C library's
// printf text for finite non-zero values, the program's own texts for zero
// and the non-finite values, at most 12 characters; and text_to_float of
// the text lies within half a unit of the last digit shown (plus the half
// unit of the double that the reading rounds to), or is infinity when the
// rounded text lies beyond the largest double (1.7977e+308, say).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "text/number_text.h"

namespace {

// The power of ten of x's first digit, from its exact decimal expansion.
int decimal_exponent(double x)
{
    static char buf[1100];
    std::snprintf(buf, sizeof buf, "%.800e", x);
    return std::atoi(std::strchr(buf, 'e') + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using vx::fuzz::check;
    if (size < 9)
        return 0;
    double x;
    std::memcpy(&x, data, sizeof x);
    const int n = data[8] & 1 ? 3 : 4;
    const std::string format = n == 4 ? "%.4e" : "%.3e";
    const std::string text = vx::format_number(x, format, 100);
    check(text.size() <= 12, "too long: " + text);

    std::string want;
    if (std::isnan(x))
        want = std::signbit(x) ? "-NAN" : "+NAN";
    else if (std::isinf(x))
        want = x < 0 ? "-INF" : "+INF";
    else if (x == 0)
        want = n == 4 ? "0.0000e+00" : "0.000e+00";
    else {
        char buf[64];
        std::snprintf(buf, sizeof buf, format.c_str(), x);
        want = buf;
    }
    check(text == want,
          format + " of " + vx::fuzz::hex(x) + " gave " + text + ", expected " + want);

    const double back = vx::text_to_float(text);
    if (std::isnan(x)) {
        check(std::isnan(back), "NaN does not read back: " + text);
    } else if (std::isinf(x) || x == 0) {
        check(back == x, "does not read back: " + text);
    } else {
        vx::fuzz::check_reading(x, text, back, 0.5L * std::pow(10.0L, decimal_exponent(x) - n),
                                1e-15L);
    }
    return 0;
}
