// The trails in colour, for the window only: each body's trail in the
// colour of its index (eight colours, repeating). Every trail is drawn by
// its own raster, so the pixels that carry a trail are exactly those of the
// black picture; where trails cross, the colour of the higher class shows.
// Invariant: rasters_[k] draws the trails of the bodies with index % 8 == k.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <QImage>

#include "draw/raster.h"
#include "sim/surface.h"

namespace vx {

class ColourTrails : public DrawSurface {
public:
    static constexpr int colours = 8;

    ColourTrails(std::int32_t width, std::int32_t height);
    void repaint_now() override;
    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;
    void select_trail(std::int32_t body) override;

    // The picture on white, 32-bit RGB.
    QImage image() const;
    static QRgb colour_of(std::int32_t body);

private:
    Raster& current();

    std::int32_t width_, height_;
    int class_ = 0;
    std::array<std::unique_ptr<Raster>, colours> rasters_; // made on first use
};

} // namespace vx
