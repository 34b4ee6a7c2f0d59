// SPDX-License-Identifier: MIT
#include "draw/raster.h"

#include <algorithm>
#include <cstdlib>

namespace vx {

Raster::Raster(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), white)
{}

void Raster::repaint_now() { std::fill(pixels_.begin(), pixels_.end(), white); }

void Raster::move_to(std::int32_t x, std::int32_t y)
{
    cur_x_ = x;
    cur_y_ = y;
}

std::uint8_t Raster::pixel(std::int32_t x, std::int32_t y) const
{
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void Raster::line_to(std::int32_t x, std::int32_t y) { segment(cur_x_, cur_y_, x, y); }

// Bresenham along the major axis: step i of n covers the minor coordinate
// rounded half up, so the pixels depend only on the two ends. Steps whose
// major coordinate lies off the image are skipped, not walked.
void Raster::walk(std::int64_t x0, std::int64_t y0, std::int64_t x, std::int64_t y)
{
    const std::int64_t dx = x - x0, dy = y - y0;
    const bool steep = std::llabs(dy) > std::llabs(dx);
    const std::int64_t n = steep ? std::llabs(dy) : std::llabs(dx);
    const std::int64_t major0 = steep ? y0 : x0, minor0 = steep ? x0 : y0;
    const std::int64_t dmajor = steep ? dy : dx, dminor = steep ? dx : dy;
    const std::int64_t smajor = dmajor < 0 ? -1 : 1;
    const std::int64_t limit = steep ? height_ : width_;

    // Steps i in [first, last) keep the major coordinate on the image.
    std::int64_t first = 0, last = n;
    if (smajor > 0) {
        first = std::max<std::int64_t>(first, -major0);
        last = std::min<std::int64_t>(last, limit - major0);
    } else {
        first = std::max<std::int64_t>(first, major0 - (limit - 1));
        last = std::min<std::int64_t>(last, major0 + 1);
    }
    const __int128 two_n = 2 * static_cast<__int128>(n);
    for (std::int64_t i = first; i < last; ++i) {
        // floor((2 i |dminor| + n) / 2n), with the sign of dminor.
        const __int128 q =
            (2 * static_cast<__int128>(i) * (dminor < 0 ? -dminor : dminor) + n) / two_n;
        const std::int64_t minor =
            minor0 + (dminor < 0 ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q));
        const std::int64_t major = major0 + smajor * i;
        if (steep)
            plot(minor, major);
        else
            plot(major, minor);
    }
}

} // namespace vx
