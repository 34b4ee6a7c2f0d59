// What a run draws on: four operations, and a note of whose trail the next
// lines belong to. The run knows no raster, window or log; those implement
// this interface.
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
};

} // namespace vx
