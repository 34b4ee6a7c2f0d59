// SPDX-License-Identifier: MIT
// The guard of the FMA link, for the two codes that run it (sum_link.cpp's
// and the one-core pass's): its constants, four lanes each.
//
// Why an unflagged link is the x87 link: with e = k d + acc exact,
// f = fma(k, d, acc) = RN53(e); the x87 link's s = RN64(RN64(k d) + acc)
// lies within 2^-64 (|k d| + |s|) <= 2^-64 (1 + 2^-51) (|g| + |f|) of e,
// g = RN(acc - f). rho, e - f from TwoSum and one FMA, is within 2^-104 |f|
// + 2^-105 |g| of it. So when |rho| + 2^-63 (|g| + |f|) < ulp(f) / 2, f is
// normal, not a power of two (its gap below is half its ulp) and at least
// 2^-900 (rho and the margin stay normal), e and s lie strictly inside f's
// rounding interval and the store rounds s to f: the same double, and no
// overflow (the interval of the largest double ends below the overflow).
// Zeros, powers of two, subnormals, infinities and NaNs are all flagged
// (|f| equals its exponent bits, or they are below 2^-900); an overflowing
// acc - f gives a NaN or an infinity in rho, which no comparison passes.
#pragma once

#include <bit>
#include <cstdint>

namespace vx::pass {

struct alignas(32) GuardConstants {
    double abs[4];      // the bits but the sign
    double top[4];      // the exponent bits: |f| & top = 2^E for f in [2^E, 2^(E+1))
    double xyz[4];      // lanes x, y, z kept, lane 3 cleared
    double margin[4];   // 2^-63, of |g| + |f|
    double half_ulp[4]; // 2^-53: 2^E 2^-53 = ulp(f) / 2
    double low[4];      // 2^-900: the least 2^E not flagged
};

inline constexpr GuardConstants guard_constants = [] {
    constexpr double abs = std::bit_cast<double>(std::uint64_t{0x7FFFFFFFFFFFFFFF});
    constexpr double top = std::bit_cast<double>(std::uint64_t{0x7FF0000000000000});
    constexpr double ones = std::bit_cast<double>(~std::uint64_t{0});
    return GuardConstants{{abs, abs, abs, abs},
                          {top, top, top, top},
                          {ones, ones, ones, 0},
                          {0x1p-63, 0x1p-63, 0x1p-63, 0x1p-63},
                          {0x1p-53, 0x1p-53, 0x1p-53, 0x1p-53},
                          {0x1p-900, 0x1p-900, 0x1p-900, 0x1p-900}};
}();

} // namespace vx::pass
