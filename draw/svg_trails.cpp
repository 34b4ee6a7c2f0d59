#include "draw/svg_trails.h"

#include <charconv>

namespace vx {

SvgTrails::SvgTrails(std::int32_t width, std::int32_t height)
    : width_(width), height_(height)
{
}

std::uint64_t SvgTrails::key(std::int32_t x, std::int32_t y)
{
    return (std::uint64_t{static_cast<std::uint32_t>(x)} << 32) | static_cast<std::uint32_t>(y);
}

void SvgTrails::repaint_now()
{
    lines_.clear();
    open_ends_.clear();
}

void SvgTrails::move_to(std::int32_t x, std::int32_t y) { cur_ = {x, y}; }

void SvgTrails::line_to(std::int32_t x, std::int32_t y)
{
    const Point from = cur_;
    cur_ = {x, y};
    if (from.x == x && from.y == y)
        return;
    const auto it = open_ends_.find(key(from.x, from.y));
    std::size_t index;
    if (it != open_ends_.end()) {
        index = it->second;
        open_ends_.erase(it);
    } else {
        index = lines_.size();
        lines_.push_back({from});
    }
    lines_[index].push_back(cur_);
    open_ends_[key(x, y)] = index;
}

std::string SvgTrails::svg() const
{
    std::string out;
    const auto num = [&out](std::int64_t v) {
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    num(width_);
    out += "\" height=\"";
    num(height_);
    out += "\" viewBox=\"0 0 ";
    num(width_);
    out += ' ';
    num(height_);
    out += "\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
           "<g fill=\"none\" stroke=\"black\" stroke-width=\"1\" "
           "stroke-linecap=\"square\" transform=\"translate(0.5 0.5)\">\n";
    for (const auto& line : lines_) {
        out += "<polyline points=\"";
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i)
                out += ' ';
            num(line[i].x);
            out += ',';
            num(line[i].y);
        }
        out += "\"/>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

} // namespace vx
