// SPDX-License-Identifier: MIT
// The drawing area's size as the command line gives it: "WxH".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vx::cli {

struct Size {
    std::int32_t w = 800, h = 600;
};

// "WxH" (or "WXH") with both sides from 1 to 16384; nothing else.
std::optional<Size> parse_size(const std::string& text);

// What the command line says about a text that is no size; empty for a size.
std::string size_error(const std::string& text);

} // namespace vx::cli
