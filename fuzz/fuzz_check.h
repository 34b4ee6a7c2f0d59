// SPDX-License-Identifier: MIT
// What the fuzz targets share: a check that stops the fuzzer with a message
// (libFuzzer then saves the input), the reading back of a number text, and
// a state's fields by bit pattern.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/state_dump.h"

namespace vx::fuzz {

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::abort();
}

inline void check(bool ok, const std::string& what)
{
    if (!ok)
        fail(what);
}

using vx::dump;
using vx::hex;

// The reading back of a finite, non-zero x's text: `back` lies within
// half_unit (half a unit of the text's last digit) and half an ulp of x, up
// to `slack`; a text rounded up past the largest double reads as infinity.
inline void check_reading(double x, const std::string& text, double back, long double half_unit,
                          long double slack)
{
    if (std::isinf(back)) {
        const long double shown = std::strtold(text.c_str(), nullptr);
        check(std::fabs(shown) >= 0x1.fffffffffffff8p1023L, text + " reads back as infinity");
        return;
    }
    const long double half_ulp =
        0.5L * (std::nextafter(std::fabs(back), INFINITY) - std::fabs(back));
    const long double error = std::fabs(static_cast<long double>(back) - x);
    check(error <= (half_unit + half_ulp) * (1 + slack),
          text + " reads back as " + hex(back) + ", too far from " + hex(x));
}

} // namespace vx::fuzz
