// An 8-bit grey image that a run draws on: white background, black
// one-pixel lines that leave out their end pixel. The window shows it and
// the command-line tool writes it as PNG, so both show the same pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/surface.h"

namespace vx {

class Raster : public DrawSurface {
public:
    static constexpr std::uint8_t white = 255;
    static constexpr std::uint8_t black = 0;

    // A white image of width x height pixels (negative sizes count as 0).
    Raster(std::int32_t width, std::int32_t height);

    void repaint_now() override;
    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;

    // Row-major pixels, width() bytes a row.
    const std::uint8_t* pixels() const { return pixels_.data(); }
    std::uint8_t pixel(std::int32_t x, std::int32_t y) const;

private:
    void plot(std::int64_t x, std::int64_t y);

    std::int32_t width_, height_;
    std::int32_t cur_x_ = 0, cur_y_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace vx
