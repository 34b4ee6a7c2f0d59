// SPDX-License-Identifier: MIT
// float_to_text on any double and separator: the digits of the exact value
// rounded half up at the sixteenth digit (taken from the C library's exact
// printf expansion), in the fixed form from 0.0001 up to 1e15 and the "E"
// form otherwise; the first ',' becomes '.'; and with '.' the text reads
// back within half a unit of its last digit, or as infinity when the
// rounded text lies beyond the largest double.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "text/number_text.h"

namespace {

std::string expected(double x, char sep)
{
    if (std::isinf(x))
        return "INF";
    if (std::isnan(x))
        return "NAN";
    if (x == 0)
        return "0";
    static char buf[1100];
    std::snprintf(buf, sizeof buf, "%.800e", std::fabs(x));
    // buf is "d.ddd...e+XX": 801 digits, exact.
    std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 800);
    int e = std::atoi(std::strchr(buf, 'e') + 1) + 1; // value = 0.digits x 10^e
    const bool up = digits[15] >= '5';
    digits.resize(15);
    if (up) {
        int k = 14;
        while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9')
            digits[static_cast<std::size_t>(k--)] = '0';
        if (k < 0) {
            digits = "1" + digits.substr(0, 14);
            ++e;
        } else {
            ++digits[static_cast<std::size_t>(k)];
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    const int n = static_cast<int>(digits.size());
    std::string t = x < 0 ? "-" : "";
    if (e >= -3 && e <= 15) {
        if (e <= 0)
            t +=
                "0" + std::string(1, sep) + std::string(static_cast<std::size_t>(-e), '0') + digits;
        else if (n <= e)
            t += digits + std::string(static_cast<std::size_t>(e - n), '0');
        else
            t += digits.substr(0, static_cast<std::size_t>(e)) + sep +
                 digits.substr(static_cast<std::size_t>(e));
    } else {
        t += digits.substr(0, 1);
        if (n > 1)
            t += sep + digits.substr(1);
        t += "E" + std::to_string(e - 1);
    }
    const std::size_t comma = t.find(',');
    if (comma != std::string::npos)
        t[comma] = '.';
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using vx::fuzz::check;
    if (size < 9)
        return 0;
    double x;
    std::memcpy(&x, data, sizeof x);
    const char sep = ".,;"[data[8] % 3];
    const std::string text = vx::float_to_text(x, sep);
    const std::string want = expected(x, sep);
    check(text == want,
          "float_to_text of " + vx::fuzz::hex(x) + " gave " + text + ", expected " + want);

    const double back = vx::text_to_float(text);
    if (sep == '.' && std::isfinite(x) && x != 0) {
        // Half a unit of the fifteenth digit of what was read.
        const long double exponent = std::floor(std::log10(std::fabs(back)));
        vx::fuzz::check_reading(x, text, back, 0.5L * std::pow(10.0L, exponent - 14), 1e-12L);
    }
    return 0;
}
