// SPDX-License-Identifier: MIT
// fuzz_extended's checks on the extended type's plain code (no unsigned
// __int128), in the same fuzz target.
#define VEXORBIA_EXTENDED_NO_INT128
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "tests/support/extended_check.h"

namespace vx::fuzz {

// The raw-field pair of fuzz_extended, on the plain code.
void check_plain(std::uint64_t fa, std::uint64_t sa, std::uint64_t fb, std::uint64_t sb)
{
    const Extended a = check::from_fields(fa >> 15 & 1, static_cast<std::uint16_t>(fa), sa);
    const Extended b = check::from_fields(fb >> 15 & 1, static_cast<std::uint16_t>(fb), sb);
    double d;
    std::memcpy(&d, &sa, sizeof d);
    const std::string m = check::x87_mismatch(a, b, d);
    vx::fuzz::check(m.empty(), "plain code: " + m);
}

} // namespace vx::fuzz
