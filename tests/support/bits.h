// SPDX-License-Identifier: MIT
// Doubles compared as bit patterns, for the tests that hold results to the
// bit: -0 is told from 0 and NaNs are compared by pattern.
#pragma once

#include <bit>
#include <cstdint>

#include "sim/body.h"

namespace vx {

inline std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

inline bool same_bits(double a, double b) { return bits(a) == bits(b); }

inline bool same_bits(const Vec3& a, const Vec3& b)
{
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

} // namespace vx
