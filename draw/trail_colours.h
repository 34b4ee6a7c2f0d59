// SPDX-License-Identifier: MIT
// The fixed colours of the bodies' trails, for pictures that tell the bodies
// apart (the PNG and SVG with --colors, the window's colour option). Body i
// (from 0) draws with raster ink 1 + i mod 10; ink 0 is black, 255 white.
#pragma once

#include <cstdint>

namespace vx {

struct TrailColour {
    std::uint8_t r, g, b;
};

inline constexpr int trail_colour_count = 10;

// Ten colours that stay apart from each other on white.
inline constexpr TrailColour trail_colours[trail_colour_count] = {
    {0x1f, 0x77, 0xb4}, {0xff, 0x7f, 0x0e}, {0x2c, 0xa0, 0x2c}, {0xd6, 0x27, 0x28},
    {0x94, 0x67, 0xbd}, {0x8c, 0x56, 0x4b}, {0xe3, 0x77, 0xc2}, {0x7f, 0x7f, 0x7f},
    {0xbc, 0xbd, 0x22}, {0x17, 0xbe, 0xcf}};

// The raster ink of a body's trail; body counted from 0, never negative.
constexpr std::uint8_t trail_ink(std::int32_t body)
{
    return static_cast<std::uint8_t>(1 + body % trail_colour_count);
}

// The colour an ink stands for: white 255, the trail colours 1 to 10, black
// for every other ink.
constexpr TrailColour ink_colour(std::uint8_t ink)
{
    if (ink == 255)
        return {255, 255, 255};
    if (ink >= 1 && ink <= trail_colour_count)
        return trail_colours[ink - 1];
    return {0, 0, 0};
}

} // namespace vx
