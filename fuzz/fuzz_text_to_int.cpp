// SPDX-License-Identifier: MIT
// text_to_int on any text, against its rules read plainly: white space, a
// sign, decimal digits, wrapping around in 32 bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view t(reinterpret_cast<const char*>(data), size);
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    std::uint64_t v = 0; // only the low 32 bits matter
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        v = (v * 10 + static_cast<std::uint64_t>(t[i] - '0')) & 0xFFFFFFFFu;
    if (negative)
        v = (0x100000000u - v) & 0xFFFFFFFFu;
    const auto want = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    const std::int32_t got = vx::text_to_int(t);
    vx::fuzz::check(got == want, "text_to_int gave " + std::to_string(got) + ", expected " +
                                     std::to_string(want));
    return 0;
}
