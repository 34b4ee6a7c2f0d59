// SPDX-License-Identifier: MIT
// The drawing log: a surface that writes one text line per drawing
// operation, in the order the run draws.
#pragma once

#include <cstdint>
#include <ostream>

#include "sim/surface.h"

namespace vx {

// One line per operation: "clear W H", "move X Y", "line X Y".
class DrawLog : public DrawSurface {
public:
    DrawLog(std::int32_t width, std::int32_t height, std::ostream& out);
    void repaint_now() override;
    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;

private:
    void put(const char* op, std::int32_t a, std::int32_t b);
    std::int32_t width_, height_;
    std::ostream& out_;
};

} // namespace vx
