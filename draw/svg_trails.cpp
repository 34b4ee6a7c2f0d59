// SPDX-License-Identifier: MIT
#include "draw/svg_trails.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "draw/trail_colours.h"

namespace vx {

// Lines grow polylines in lines_, while open_ends_ maps a body and an end point to the index of
// the polyline that stops there. line_to starts from the position the call before it left, so a
// new trail needs select_trail and move_to first. svg only reads what was collected, so it can be
// called between lines.
SvgTrails::SvgTrails(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}

std::size_t SvgTrails::EndHash::operator()(const End& e) const
{
    // Through uint32_t a negative y fills the low half only: -1 gives 0xFFFFFFFF and leaves x's
    // bits alone.
    const std::uint64_t xy =
        (std::uint64_t{static_cast<std::uint32_t>(e.x)} << 32) | static_cast<std::uint32_t>(e.y);
    return std::hash<std::uint64_t>{}(
        xy ^ (std::uint64_t{static_cast<std::uint32_t>(e.body)} * 0x9E3779B97F4A7C15ull));
}

void SvgTrails::repaint_now()
{
    // The position and body stay, so the next line starts a new polyline from there.
    lines_.clear();
    open_ends_.clear();
}

void SvgTrails::move_to(std::int32_t x, std::int32_t y) { cur_ = {x, y}; }

void SvgTrails::line_to(std::int32_t x, std::int32_t y)
{
    const Point from = cur_;
    cur_ = {x, y};
    // A body that never leaves its pixel thus gets no polyline.
    if (from.x == x && from.y == y)
        return;
    const auto it = open_ends_.find({body_, from.x, from.y});
    std::size_t index;
    if (it != open_ends_.end()) {
        index = it->second;
        open_ends_.erase(it);
    } else {
        // An index stays right when lines_ grows and moves its elements.
        index = lines_.size();
        lines_.push_back({body_, {from}});
    }
    lines_[index].points.push_back(cur_);
    // If another polyline of this body already ends here, this one takes over the entry and the
    // older is never extended again.
    open_ends_[{body_, x, y}] = index;
}

std::string SvgTrails::svg(bool colours) const
{
    std::string out;
    const auto num = [&out](std::int64_t v) {
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    num(width_);
    out += "\" height=\"";
    num(height_);
    out += "\" viewBox=\"0 0 ";
    num(width_);
    out += ' ';
    num(height_);
    out +=
        "\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        "<g fill=\"none\" stroke=\"black\" stroke-width=\"1\" "
        "stroke-linecap=\"square\" transform=\"translate(0.5 0.5)\">\n";
    // The ordered map gives the body order; the pointers hold because lines_ does not change here.
    std::map<std::int32_t, std::vector<const Polyline*>> by_body;
    for (const Polyline& line : lines_)
        by_body[line.body].push_back(&line);
    for (const auto& [body, lines] : by_body) {
        out += "<g id=\"body-";
        num(std::int64_t{body} + 1);
        out += '"';
        if (colours) {
            const TrailColour c = ink_colour(trail_ink(body));
            char hex[16];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
            out += " stroke=\"";
            out += hex;
            out += '"';
        }
        out += ">\n";
        for (const Polyline* line : lines) {
            out += "<polyline points=\"";
            for (std::size_t i = 0; i < line->points.size(); ++i) {
                if (i)
                    out += ' ';
                num(line->points[i].x);
                out += ',';
                num(line->points[i].y);
            }
            out += "\"/>\n";
        }
        out += "</g>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

} // namespace vx
