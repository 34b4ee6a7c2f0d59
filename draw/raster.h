// An 8-bit image that a run draws on: white background (255), one-pixel
// lines that leave out their end pixel, drawn with an ink byte: black (0)
// unless set, or each body's trail ink (draw/trail_colours.h) when body inks
// are on. The window shows it and the command-line tool writes it as PNG,
// so both show the same pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "draw/trail_colours.h"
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
    void select_trail(std::int32_t body) override
    {
        if (body_inks_)
            ink_ = trail_ink(body);
    }
    void trail_line(std::int32_t body, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                    std::int32_t y1) override;

    // The byte the next lines are drawn with.
    void set_ink(std::uint8_t ink) { ink_ = ink; }
    std::uint8_t ink() const { return ink_; }
    // On: each trail takes its body's ink when the run selects it.
    void set_body_inks(bool on) { body_inks_ = on; }

    // Row-major pixels, width() bytes a row.
    const std::uint8_t* pixels() const { return pixels_.data(); }
    std::uint8_t pixel(std::int32_t x, std::int32_t y) const;

private:
    void plot(std::int64_t x, std::int64_t y);

    std::int32_t width_, height_;
    std::int32_t cur_x_ = 0, cur_y_ = 0;
    std::uint8_t ink_ = black;
    bool body_inks_ = false;
    std::vector<std::uint8_t> pixels_;
};

} // namespace vx
