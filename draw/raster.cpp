#include "draw/raster.h"

#include <algorithm>
#include <cstdlib>

namespace vx {

Raster::Raster(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), white)
{
}

void Raster::repaint_now() { std::fill(pixels_.begin(), pixels_.end(), white); }

void Raster::move_to(std::int32_t x, std::int32_t y)
{
    cur_x_ = x;
    cur_y_ = y;
}

void Raster::trail_line(std::int32_t body, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                        std::int32_t y1)
{
    Raster::select_trail(body);
    Raster::move_to(x0, y0);
    Raster::line_to(x1, y1);
}

std::uint8_t Raster::pixel(std::int32_t x, std::int32_t y) const
{
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void Raster::plot(std::int64_t x, std::int64_t y)
{
    if (x >= 0 && x < width_ && y >= 0 && y < height_)
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)] = ink_;
}

// Bresenham along the major axis: step i of n covers the minor coordinate
// rounded half up, so the pixels depend only on the two ends. Steps whose
// major coordinate lies off the image are skipped, not walked.
void Raster::line_to(std::int32_t x, std::int32_t y)
{
    const std::int64_t x0 = cur_x_, y0 = cur_y_;
    const std::int64_t dx = std::int64_t{x} - x0, dy = std::int64_t{y} - y0;
    cur_x_ = x;
    cur_y_ = y;
    // Most trail lines go to a neighbouring pixel: they cover their start
    // pixel only, as the general walk below would.
    if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
        if (dx != 0 || dy != 0)
            plot(x0, y0);
        return;
    }
    const bool steep = std::llabs(dy) > std::llabs(dx);
    const std::int64_t n = steep ? std::llabs(dy) : std::llabs(dx);
    if (n == 0)
        return;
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
        const __int128 q = (2 * static_cast<__int128>(i) * (dminor < 0 ? -dminor : dminor) + n) / two_n;
        const std::int64_t minor = minor0 + (dminor < 0 ? -static_cast<std::int64_t>(q)
                                                        : static_cast<std::int64_t>(q));
        const std::int64_t major = major0 + smajor * i;
        if (steep)
            plot(minor, major);
        else
            plot(major, minor);
    }
}

} // namespace vx
