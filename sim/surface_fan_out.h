// SPDX-License-Identifier: MIT
// A drawing surface that hands every operation to several others in turn,
// so that one run draws the raster, the log and the SVG trails at once.
// Invariant: it holds at least one surface; its size is the first one's.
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

private:
    std::vector<DrawSurface*> surfaces_;
};

} // namespace vx
