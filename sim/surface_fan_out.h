// SPDX-License-Identifier: MIT
// A drawing surface that hands every operation to several others in turn,
// so that one run draws the raster, the log and the SVG trails at once;
// it wants the lines any of them wants. Invariant: it holds at least one
// surface; its size is the first one's.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/surface.h"

namespace vx {

class SurfaceFanOut : public DrawSurface {
public:
    explicit SurfaceFanOut(std::vector<DrawSurface*> surfaces);
    void repaint_now() override;
    std::int32_t width() const override;
    std::int32_t height() const override;
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;
    void select_trail(std::int32_t body) override;
    void trail_line(std::int32_t body, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                    std::int32_t y1) override;
    bool wants_still_lines() const override;
    bool wants_lines() const override;

private:
    std::vector<DrawSurface*> surfaces_;
};

} // namespace vx
