// The trails as SVG: a surface that joins the lines a run draws into
// polylines. Invariant: every open polyline end is in open_ends_ once.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/surface.h"

namespace vx {

// Collects the trails as polylines: a line that starts where an open
// polyline ends extends it, any other starts a new one.
class SvgTrails : public DrawSurface {
public:
    SvgTrails(std::int32_t width, std::int32_t height);
    void repaint_now() override;
    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;

    struct Point {
        std::int32_t x, y;
    };
    const std::vector<std::vector<Point>>& polylines() const { return lines_; }
    // The whole picture: white background, black 1-pixel polylines through
    // the pixel centres.
    std::string svg() const;

private:
    static std::uint64_t key(std::int32_t x, std::int32_t y);
    std::int32_t width_, height_;
    Point cur_{0, 0};
    std::vector<std::vector<Point>> lines_;
    std::unordered_map<std::uint64_t, std::size_t> open_ends_;
};

} // namespace vx
