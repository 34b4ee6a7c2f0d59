// SPDX-License-Identifier: MIT
// What a run draws on: four operations, a note of whose trail the next
// lines belong to, and a trail's line in one call (those three in a row),
// which a surface may draw faster. The run knows no raster, window or log;
// those implement this interface.
#pragma once

#include <cstdint>

namespace vx {

class DrawSurface {
public:
    virtual ~DrawSurface() = default;
    // Erases everything drawn; afterwards only the background shows.
    virtual void repaint_now() = 0;
    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    // Sets the current position; draws nothing.
    virtual void move_to(std::int32_t x, std::int32_t y) = 0;
    // Straight one-pixel line from the current position to (x, y), leaving
    // out (x, y) itself, which becomes the current position.
    virtual void line_to(std::int32_t x, std::int32_t y) = 0;
    // The lines from here on belong to the trail of the body with this index
    // (from 0); said before each move_to. Surfaces that draw every trail
    // alike ignore it.
    virtual void select_trail(std::int32_t body) { (void)body; }
    // One line of a trail: select_trail(body), move_to(x0, y0) and
    // line_to(x1, y1), in that order, which a surface may do in one go.
    virtual void trail_line(std::int32_t body, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                            std::int32_t y1)
    {
        select_trail(body);
        move_to(x0, y0);
        line_to(x1, y1);
    }
    // Whether a trail line from a pixel to that same pixel, which draws
    // nothing, must still be handed over (a log of the operations). A
    // surface that only keeps pixels says false, and the run then leaves
    // those lines out.
    virtual bool wants_still_lines() const { return true; }
    // Whether anything is drawn at all. A surface that keeps nothing says
    // false, and the run then places a body's pixel only where it might
    // fault, so that the faults stay where they are.
    virtual bool wants_lines() const { return true; }
};

// Draws nothing on an area of the given size: for runs whose picture nobody
// keeps (a sweep's points, the benchmarks).
class NullSurface : public DrawSurface {
public:
    explicit NullSurface(std::int32_t width = 800, std::int32_t height = 600)
        : width_(width), height_(height)
    {}
    void repaint_now() override {}
    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }
    void move_to(std::int32_t, std::int32_t) override {}
    void line_to(std::int32_t, std::int32_t) override {}
    bool wants_still_lines() const override { return false; }
    bool wants_lines() const override { return false; }

private:
    std::int32_t width_, height_;
};

} // namespace vx
