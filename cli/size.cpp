// SPDX-License-Identifier: MIT
#include "cli/size.h"

namespace vx::cli {

// Turns a command-line text into a size, or into nothing when either side is malformed or out of
// range, and derives the error message from that same parse.
std::optional<Size> parse_size(const std::string& text)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos)
        return std::nullopt;
    const auto side = [](const std::string& t) -> std::int32_t {
        // Five digits at most keep std::stoi in range; 0 marks a bad side.
        if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        const int v = std::stoi(t);
        return v >= 1 && v <= 16384 ? v : 0;
    };
    Size s{side(text.substr(0, x)), side(text.substr(x + 1))};
    if (!s.w || !s.h)
        return std::nullopt;
    return s;
}

std::string size_error(const std::string& text)
{
    return parse_size(text) ? "" : "takes WxH, each side from 1 to 16384, not \"" + text + "\"";
}

} // namespace vx::cli
