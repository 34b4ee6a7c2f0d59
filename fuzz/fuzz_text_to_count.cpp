// SPDX-License-Identifier: MIT
// text_to_count accepts exactly its forms: spaces, then a signed decimal
// from -2147483647 to 2147483647, or "$", "x", "X", "0x" or "0X" and at most
// eight significant hexadecimal digits; anything else raises the error
// quoting the whole text, a NUL byte shown as \x00.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/number_text.h"

namespace {

// Sets the parser beside a second, independent reading of the same bytes. accepted() goes first
// and yields either a value or nothing; text_to_count() must then return that value or throw
// ConversionError, whose message is compared with the text as shown() renders it. hex_digit()
// gives accepted() both the test of a character and its value.
int hex_digit(char c)
{
    const std::string_view digits = "0123456789abcdef";
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    // The view leaves out the literal's closing NUL, so a NUL byte in the input is not found and
    // counts as no digit.
    const std::size_t k = digits.find(lower);
    return k == std::string_view::npos ? -1 : static_cast<int>(k);
}

std::optional<std::int32_t> accepted(std::string_view t)
{
    const std::size_t first = t.find_first_not_of(' ');
    // Text that is empty or all spaces stops here, which also makes r[0] below valid.
    if (first == std::string_view::npos)
        return std::nullopt;
    std::string_view r = t.substr(first);
    std::size_t prefix = 0;
    if (r.starts_with("0x") || r.starts_with("0X"))
        prefix = 2;
    else if (r[0] == '$' || r[0] == 'x' || r[0] == 'X')
        prefix = 1;
    if (prefix > 0) {
        const std::string_view digits = r.substr(prefix);
        // When all digits are zeros the search gives npos, and the minimum turns that into the
        // full length. "$000000001" has nine digits but only one significant, so it passes.
        const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
        if (digits.empty() || digits.size() - lead > 8)
            return std::nullopt;
        std::uint32_t v = 0;
        for (char c : digits) {
            if (hex_digit(c) < 0)
                return std::nullopt;
            v = v * 16 + static_cast<std::uint32_t>(hex_digit(c));
        }
        // The 32 bits are reinterpreted as signed: "$FFFFFFFF" gives -1.
        return static_cast<std::int32_t>(v);
    }
    const bool negative = r[0] == '-';
    if (r[0] == '+' || r[0] == '-')
        r.remove_prefix(1);
    if (r.empty() || r.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::size_t lead = std::min(r.find_first_not_of('0'), r.size());
    const std::string_view digits = r.substr(lead);
    // Between texts of equal length, character order is numeric order. The sign plays no part, so
    // "-2147483648" is refused, though "$80000000" yields that value.
    if (digits.size() > 10 || (digits.size() == 10 && digits > "2147483647"))
        return std::nullopt;
    const std::int64_t v = digits.empty() ? 0 : std::stoll(std::string(digits));
    return static_cast<std::int32_t>(negative ? -v : v);
}

std::string shown(std::string_view t)
{
    std::string s;
    for (char c : t)
        s += c == '\0' ? std::string("\\x00") : std::string(1, c);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> want = accepted(text);
    try {
        const std::int32_t got = vx::text_to_count(text);
        vx::fuzz::check(want.has_value(), "text_to_count accepted a text outside its forms");
        vx::fuzz::check(got == *want, "text_to_count gave " + std::to_string(got) + ", expected " +
                                          std::to_string(*want));
    } catch (const vx::ConversionError& e) {
        vx::fuzz::check(!want.has_value(), "text_to_count refused " + std::to_string(*want));
        vx::fuzz::check(e.what() == "'" + shown(text) + "' is not a valid integer value",
                        std::string("message: ") + e.what());
    }
    return 0;
}
