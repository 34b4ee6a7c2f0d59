/*
 * Spreads the drawing calls over separate rasters, one for each colour class, and merges them into
 * one picture on demand. select_trail sets the class in which later move_to and line_to calls
 * draw, so it has to come before a body's segments; until then class 0 is used. A class without a
 * raster is left out of the merge.
 */
#include "app/colour_trails.h"

#include <cstring>

namespace vx {

namespace {
// Dark enough to read on white, far enough apart to tell trails apart.
constexpr QRgb palette[ColourTrails::colours] = {
    qRgb(0, 0, 0),     qRgb(200, 30, 30),  qRgb(20, 90, 220), qRgb(20, 150, 40),
    qRgb(230, 130, 0), qRgb(140, 40, 170), qRgb(0, 150, 160), qRgb(140, 90, 40),
};
} // namespace

ColourTrails::ColourTrails(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0))
{
}

QRgb ColourTrails::colour_of(std::int32_t body)
{
    // The unsigned cast keeps the index within the palette for a negative body too: -1 becomes
    // 4294967295, which gives 7.
    return palette[static_cast<std::uint32_t>(body) % colours];
}

Raster& ColourTrails::current()
{
    std::unique_ptr<Raster>& r = rasters_[static_cast<std::size_t>(class_)];
    if (!r)
        r = std::make_unique<Raster>(width_, height_);
    return *r;
}

void ColourTrails::repaint_now()
{
    for (auto& r : rasters_)
        if (r)
            r->repaint_now();
}

void ColourTrails::select_trail(std::int32_t body)
{
    class_ = static_cast<int>(static_cast<std::uint32_t>(body) % colours);
}

void ColourTrails::move_to(std::int32_t x, std::int32_t y) { current().move_to(x, y); }

void ColourTrails::line_to(std::int32_t x, std::int32_t y) { current().line_to(x, y); }

QImage ColourTrails::image() const
{
    QImage out(width_, height_, QImage::Format_RGB32);
    out.fill(Qt::white);
    // Classes are painted in ascending order, so a pixel black in classes 1 and 3 ends up in
    // palette[3].
    for (int k = 0; k < colours; ++k) {
        if (!rasters_[static_cast<std::size_t>(k)])
            continue;
        const std::uint8_t* px = rasters_[static_cast<std::size_t>(k)]->pixels();
        for (int y = 0; y < height_; ++y) {
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            // The raster's rows follow one another without padding, width_ bytes each; the image's
            // own stride is left to scanLine.
            const auto* src = px + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
            const auto* end = src + width_;
            // Most of a row is white: look for the black pixels only.
            for (const auto* p = src; (p = static_cast<const std::uint8_t*>(
                                           std::memchr(p, Raster::black, end - p)));
                 ++p)
                row[p - src] = palette[k];
        }
    }
    return out;
}

} // namespace vx
