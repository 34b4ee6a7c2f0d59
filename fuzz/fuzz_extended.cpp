// SPDX-License-Identifier: MIT
// The portable extended type against the x87 unit: the input's bytes are
// the words from which the hard-case operands are drawn (first as raw
// fields, then through the weighted choices), and every operation on them
// must give the x87's bits. Both the unsigned __int128 and the plain code.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "tests/support/extended_check.h"

#if LDBL_MANT_DIG != 64
#error "fuzz_extended compares with the x87 unit: build it on x86"
#endif

namespace vx::fuzz {
namespace {

// 64-bit words from the input, then zeros.
struct Words {
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t operator()()
    {
        std::uint64_t w = 0;
        const std::size_t n = size < 8 ? size : 8;
        std::memcpy(&w, data, n);
        data += n;
        size -= n;
        return w;
    }
};

} // namespace

// The same pair on the plain code (fuzz_extended_plain.cpp).
void check_plain(std::uint64_t fa, std::uint64_t sa, std::uint64_t fb, std::uint64_t sb);

} // namespace vx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vx;
    fuzz::Words words{data, size};
    const std::uint64_t fa = words(), sa = words(), fb = words(), sb = words();
    const Extended a = check::from_fields(fa >> 15 & 1, static_cast<std::uint16_t>(fa), sa);
    const Extended b = check::from_fields(fb >> 15 & 1, static_cast<std::uint16_t>(fb), sb);
    double d;
    std::memcpy(&d, &sa, sizeof d);
    std::string m = check::x87_mismatch(a, b, d);
    fuzz::check(m.empty(), m);
    fuzz::check_plain(fa, sa, fb, sb);
    auto ops = check::hard_operands(words);
    while (ops.next.size > 0) {
        const Extended x = ops.one(), y = ops.partner(x);
        m = check::x87_mismatch(x, y, ops.a_double());
        fuzz::check(m.empty(), m);
    }
    return 0;
}
