// SPDX-License-Identifier: MIT
// The trails as SVG: a surface that joins the lines a run draws into
// polylines, one group per body. Invariant: every open polyline end is in
// open_ends_ once, under the body whose polyline it ends.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/surface.h"

namespace vx {

// Collects the trails as polylines: a line that starts where an open
// polyline of the same body ends extends it, any other starts a new one.
// Lines before any select_trail belong to body 0.
class SvgTrails : public DrawSurface {
public:
    SvgTrails(std::int32_t width, std::int32_t height);
    void repaint_now() override;
    std::int32_t width() const override { return width_; }
    std::int32_t height() const override { return height_; }
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;
    void select_trail(std::int32_t body) override { body_ = body; }

    struct Point {
        std::int32_t x, y;
    };
    struct Polyline {
        std::int32_t body; // from 0
        std::vector<Point> points;
    };
    // In the order they were begun.
    const std::vector<Polyline>& polylines() const { return lines_; }

    // The whole picture: white background, 1-pixel polylines through the
    // pixel centres, in one group per body that drew anything, id="body-N"
    // with N from 1, in body order. Black; with colours, each group in its
    // body's trail colour.
    std::string svg(bool colours = false) const;

private:
    struct End {
        std::int32_t body;
        std::int32_t x, y;
        friend bool operator==(const End&, const End&) = default;
    };
    struct EndHash {
        std::size_t operator()(const End& e) const;
    };

    std::int32_t width_, height_;
    std::int32_t body_ = 0;
    Point cur_{0, 0};
    std::vector<Polyline> lines_;
    std::unordered_map<End, std::size_t, EndHash> open_ends_;
};

} // namespace vx
