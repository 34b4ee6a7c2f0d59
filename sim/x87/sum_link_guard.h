// SPDX-License-Identifier: MIT
// The guard of the FMA link, for the two codes that run it (sum_link.cpp's
// and the one-core pass's): its constants, four lanes each.
//
// Why an unflagged link is the x87 link: with e = k d + acc exact,
// f = fma(k, d, acc) = RN53(e); the x87 link's s = RN64(RN64(k d) + acc)
// lies within 2^-64 (|k d| + |s|) <= 2^-64 (1 + 2^-51) (|g| + |f|) of e,
// g = RN(acc - f). rho, e - f from TwoSum and one FMA, is within
// 2^-104 (|f| + |g|) of it. h = RN(|f| 2^-53 (1 - 2^-53)) & exponent bits
// is half the gap below |f| (2^(E-53), or 2^(E-54) for |f| = 2^E), never
// more than half that above, and 0 below 2^-969, where |f| 2^-53 is
// subnormal. So when |rho| + 2^-63 (|g| + |f|) < h, e and s lie strictly
// inside f's rounding interval, f is normal and the margin dwarfs any
// subnormal rounding of rho: the store rounds s to f, the same double, and
// no overflow (the interval of the largest double ends below it). Zeros
// and subnormals have h = 0; an infinity or a NaN in f or acc gives a NaN
// in rho, as does an overflowing acc - f: no comparison passes them.
#pragma once

#include <bit>
#include <cstdint>

namespace vx::pass {

struct alignas(32) GuardConstants {
    double xyz[4];    // lanes x, y, z kept, lane 3 cleared
    double abs[4];    // the bits but the sign
    double top[4];    // the exponent bits: |v| & top = 2^E for v in [2^E, 2^(E+1))
    double margin[4]; // 2^-63, of |g| + |f|
    double gap[4];    // 2^-53 (1 - 2^-53), of |f|
};

inline constexpr GuardConstants guard_constants = [] {
    constexpr double abs = std::bit_cast<double>(std::uint64_t{0x7FFFFFFFFFFFFFFF});
    constexpr double top = std::bit_cast<double>(std::uint64_t{0x7FF0000000000000});
    constexpr double ones = std::bit_cast<double>(~std::uint64_t{0});
    constexpr double gap = 0x1p-53 * (1 - 0x1p-53);
    return GuardConstants{{ones, ones, ones, 0},
                          {abs, abs, abs, abs},
                          {top, top, top, top},
                          {0x1p-63, 0x1p-63, 0x1p-63, 0x1p-63},
                          {gap, gap, gap, gap}};
}();

} // namespace vx::pass
