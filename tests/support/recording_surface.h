// SPDX-License-Identifier: MIT
// A drawing surface that records every operation, of any size, for tests
// that compare what two runs drew.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/surface.h"

namespace vx {

struct Recorder : DrawSurface {
    struct Op {
        char kind; // 'c' clear, 'm' move, 'l' line
        std::int32_t x, y;
        friend bool operator==(const Op&, const Op&) = default;
    };
    std::int32_t w, h;
    std::vector<Op> ops;
    Recorder(std::int32_t w_, std::int32_t h_) : w(w_), h(h_) {}
    void repaint_now() override { ops.push_back({'c', w, h}); }
    std::int32_t width() const override { return w; }
    std::int32_t height() const override { return h; }
    void move_to(std::int32_t x, std::int32_t y) override { ops.push_back({'m', x, y}); }
    void line_to(std::int32_t x, std::int32_t y) override { ops.push_back({'l', x, y}); }
    std::size_t count(char kind) const
    {
        std::size_t n = 0;
        for (const Op& o : ops)
            n += o.kind == kind;
        return n;
    }
};

} // namespace vx
