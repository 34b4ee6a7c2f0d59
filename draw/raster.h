// SPDX-License-Identifier: MIT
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
                    std::int32_t y1) override
    {
        select_trail(body);
        segment(x0, y0, x1, y1);
    }
    // The run may leave out a line that stays on its pixel: the ink and the
    // current position then stand where the line before left them, and the
    // next line sets both.
    bool wants_still_lines() const override { return false; }

    // The byte the next lines are drawn with.
    void set_ink(std::uint8_t ink) { ink_ = ink; }
    std::uint8_t ink() const { return ink_; }
    // On: each trail takes its body's ink when the run selects it.
    void set_body_inks(bool on) { body_inks_ = on; }

    // Row-major pixels, width() bytes a row.
    const std::uint8_t* pixels() const { return pixels_.data(); }
    std::uint8_t pixel(std::int32_t x, std::int32_t y) const;

private:
    void plot(std::int64_t x, std::int64_t y)
    {
        if (x >= 0 && x < width_ && y >= 0 && y < height_)
            pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(x)] = ink_;
    }
    // Most trail lines go to a neighbouring pixel (or nowhere): they cover
    // their start pixel only, as the walk would. True when the line from
    // (x0, y0) to (x1, y1) is one of those and has been drawn.
    bool short_line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
    {
        const std::int64_t dx = x1 - x0, dy = y1 - y0;
        if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
            return false;
        if (dx != 0 || dy != 0)
            plot(x0, y0);
        return true;
    }
    // The general line, from (x0, y0) leaving out (x1, y1).
    void walk(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1);
    // The line from (x0, y0) to (x1, y1), which becomes the current position.
    void segment(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
    {
        cur_x_ = x1;
        cur_y_ = y1;
        if (!short_line(x0, y0, x1, y1))
            walk(x0, y0, x1, y1);
    }

    std::int32_t width_, height_;
    std::int32_t cur_x_ = 0, cur_y_ = 0;
    std::uint8_t ink_ = black;
    bool body_inks_ = false;
    std::vector<std::uint8_t> pixels_;
};

} // namespace vx
