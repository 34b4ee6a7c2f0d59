// SPDX-License-Identifier: MIT
#include "cli/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "io/output_file.h"
#include "io/png_file.h"

namespace vx {

namespace {

constexpr int width = 640, height = 400;
// The margins leave a plot area of 510 by 320 pixels, with x from 90 to 600 and y from 30 to 350;
// ticks and labels go in the margins.
constexpr int left = 90, right = 40, top = 30, bottom = 50;
constexpr const char* x_label = "time (s)";
constexpr const char* y_label = "relative energy drift";

bool ends_with(const std::string& s, std::string_view end)
{
    // The length is tested first because the subtraction would wrap round for a string shorter
    // than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The axes' ranges and the map from values to picture coordinates.
struct Frame {
    // These ranges stand when no sample is finite, so an empty trace still gets axes and ticks.
    double x0 = 0, x1 = 1, y0 = -1, y1 = 1;

    explicit Frame(const std::vector<EnergySample>& samples)
    {
        bool any = false;
        for (const EnergySample& e : samples) {
            // The drawing functions skip the same samples; one that is not finite would otherwise
            // spoil the range for all the others.
            if (!std::isfinite(e.time) || !std::isfinite(e.drift))
                continue;
            // The first usable sample replaces the defaults, which would otherwise stretch the
            // range to include 0, 1 and -1.
            if (!any) {
                x0 = x1 = e.time;
                y0 = y1 = e.drift;
                any = true;
            }
            x0 = std::min(x0, e.time);
            x1 = std::max(x1, e.time);
            y0 = std::min(y0, e.drift);
            y1 = std::max(y1, e.drift);
        }
        // With a single time px would divide by zero, so samples all at 5 s get an axis from 5 to
        // 6.
        if (!(x1 > x0))
            x1 = x0 + 1;
        if (!(y1 > y0)) {
            // A constant drift is padded by its own size, which puts the line at mid-height: 2e-15
            // gets the range 0 to 4e-15. A drift of zero has no size to use and gets 1e-16 each
            // way.
            const double pad = y0 != 0 ? std::abs(y0) : 1e-16;
            y0 -= pad;
            y1 += pad;
        }
    }
    // For times from 0 to 100, time 25 lands at 90 + 0.25 * 510 = 217.5.
    double px(double x) const { return left + (x - x0) / (x1 - x0) * (width - left - right); }
    double py(double y) const
    {
        // Picture rows grow downwards, so the fraction is subtracted: y0 maps to 350 and y1 to 30.
        return height - bottom - (y - y0) / (y1 - y0) * (height - top - bottom);
    }
    double x_tick(int k) const { return x0 + (x1 - x0) * k / 4; }
    double y_tick(int k) const { return y0 + (y1 - y0) * k / 4; }
};

std::string tick_text(double v)
{
    char buf[32];
    // Three significant digits keep labels short: 12345 becomes 1.23e+04. The letters below must
    // cover what this can print for finite values, including e, + and -.
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

// 5x7 letters: each row's five bits, the leftmost the highest.
struct Glyph {
    char c;
    std::uint8_t rows[7];
};
// Holds just the characters of the tick numbers and the two axis labels. A new label needs its
// missing letters added here, or they come out as gaps.
constexpr Glyph glyphs[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'.', {0, 0, 0, 0, 0, 12, 12}},      {'-', {0, 0, 0, 31, 0, 0, 0}},
    {'+', {0, 4, 4, 31, 4, 4, 0}},       {'(', {2, 4, 8, 8, 8, 4, 2}},
    {')', {8, 4, 2, 2, 2, 4, 8}},        {'a', {0, 0, 14, 1, 15, 17, 15}},
    {'d', {1, 1, 13, 19, 17, 17, 15}},   {'e', {0, 0, 14, 17, 31, 16, 14}},
    {'f', {6, 9, 8, 28, 8, 8, 8}},       {'g', {0, 15, 17, 17, 15, 1, 14}},
    {'i', {4, 0, 12, 4, 4, 4, 14}},      {'l', {12, 4, 4, 4, 4, 4, 14}},
    {'m', {0, 0, 26, 21, 21, 17, 17}},   {'n', {0, 0, 22, 25, 17, 17, 17}},
    {'r', {0, 0, 22, 25, 16, 16, 16}},   {'s', {0, 0, 14, 16, 14, 1, 30}},
    {'t', {8, 8, 28, 8, 8, 9, 6}},       {'v', {0, 0, 17, 17, 17, 10, 4}},
    {'y', {0, 0, 17, 17, 15, 1, 14}},
};

// A one-pixel dot: a line of one pixel covers its start only.
void dot(Raster& r, int x, int y)
{
    r.move_to(x, y);
    r.line_to(x + 1, y);
}

// The end pixel is not drawn, so callers that want it covered pass a point one further on.
void line(Raster& r, double x0, double y0, double x1, double y1)
{
    r.move_to(static_cast<std::int32_t>(std::lround(x0)),
              static_cast<std::int32_t>(std::lround(y0)));
    r.line_to(static_cast<std::int32_t>(std::lround(x1)),
              static_cast<std::int32_t>(std::lround(y1)));
}

// Text with its top left at (x, y), six pixels a letter.
void text(Raster& r, int x, int y, const std::string& s)
{
    for (char c : s) {
        for (const Glyph& g : glyphs) {
            if (g.c != c)
                continue;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g.rows[row] & (16 >> col))
                        dot(r, x + col, y + row);
        }
        // Moves on even when no glyph matched, which is how a space is made.
        x += 6;
    }
}

// The last letter has no gap after it, so eight letters take 47 pixels.
int text_width(const std::string& s) { return static_cast<int>(s.size()) * 6 - 1; }

std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

} // namespace

bool plot_path_known(const std::string& path)
{
    // Only these spellings count, so ".Png" is refused. write_drift_plot draws a PNG for any path
    // that is not SVG, so an unknown ending has to be turned away before it.
    return ends_with(path, ".svg") || ends_with(path, ".png") || ends_with(path, ".SVG") ||
           ends_with(path, ".PNG");
}

std::string drift_plot_svg(const std::vector<EnergySample>& samples)
{
    const Frame f(samples);
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
        std::to_string(width) + " " + std::to_string(height) +
        "\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        "<g font-family=\"sans-serif\" font-size=\"11\" stroke=\"black\" "
        "stroke-width=\"1\" fill=\"none\">\n";
    const double xl = left, xr = width - right, yt = top, yb = height - bottom;
    // One stroke makes both axes: down the left side, then right along the bottom.
    s += "<path d=\"M" + number(xl) + " " + number(yt) + "V" + number(yb) + "H" + number(xr) +
         "\"/>\n";
    for (int k = 0; k <= 4; ++k) {
        const double x = f.px(f.x_tick(k)), y = f.py(f.y_tick(k));
        s += "<path d=\"M" + number(x) + " " + number(yb) + "v5M" + number(xl) + " " + number(y) +
             "h-5\"/>\n";
        s += "<text stroke=\"none\" fill=\"black\" x=\"" + number(x) + "\" y=\"" + number(yb + 18) +
             "\" text-anchor=\"middle\">" + tick_text(f.x_tick(k)) + "</text>\n";
        // A text's y is its baseline, so 4 more brings the number level with its tick.
        s += "<text stroke=\"none\" fill=\"black\" x=\"" + number(xl - 8) + "\" y=\"" +
             number(y + 4) + "\" text-anchor=\"end\">" + tick_text(f.y_tick(k)) + "</text>\n";
    }
    s += "<text stroke=\"none\" fill=\"black\" x=\"" + number((xl + xr) / 2) + "\" y=\"" +
         number(height - 10.0) + "\" text-anchor=\"middle\">" + x_label + "</text>\n";
    s += "<text stroke=\"none\" fill=\"black\" x=\"" + number(xl) + "\" y=\"" + number(top - 12.0) +
         "\" text-anchor=\"middle\">" + y_label + "</text>\n";
    std::string points;
    for (const EnergySample& e : samples)
        if (std::isfinite(e.time) && std::isfinite(e.drift))
            points +=
                (points.empty() ? "" : " ") + number(f.px(e.time)) + "," + number(f.py(e.drift));
    s += "<polyline stroke=\"#1f5fbf\" points=\"" + points + "\"/>\n</g>\n</svg>\n";
    return s;
}

Raster drift_plot_raster(const std::vector<EnergySample>& samples)
{
    const Frame f(samples);
    Raster r(width, height);
    const int xl = left, xr = width - right, yt = top, yb = height - bottom;
    // Both axes run one pixel past their last point because a line leaves out its end.
    line(r, xl, yt, xl, yb + 1);
    line(r, xl, yb, xr + 1, yb);
    for (int k = 0; k <= 4; ++k) {
        // Rounded once here, so that a tick and its number are placed from the same pixel.
        const double x = std::round(f.px(f.x_tick(k))), y = std::round(f.py(f.y_tick(k)));
        line(r, x, yb, x, yb + 6);
        line(r, xl, y, xl - 6, y);
        const std::string xt = tick_text(f.x_tick(k)), yt_text = tick_text(f.y_tick(k));
        text(r, static_cast<int>(x) - text_width(xt) / 2, yb + 10, xt);
        // Sets the number flush right beside the tick, and 3 rows up centres its 7-row letters on
        // it.
        text(r, xl - 9 - text_width(yt_text), static_cast<int>(y) - 3, yt_text);
    }
    text(r, (xl + xr - text_width(x_label)) / 2, height - 17, x_label);
    // Centred over the axis but held at the left edge. The present label is 125 pixels wide and
    // starts at 90 - 62 = 28.
    text(r, xl - text_width(y_label) / 2 > 0 ? xl - text_width(y_label) / 2 : 0, top - 19, y_label);
    bool first = true;
    for (const EnergySample& e : samples) {
        if (!std::isfinite(e.time) || !std::isfinite(e.drift))
            continue;
        const auto x = static_cast<std::int32_t>(std::lround(f.px(e.time)));
        const auto y = static_cast<std::int32_t>(std::lround(f.py(e.drift)));
        // Only the first finite sample moves the pen; each later one continues from the last, so a
        // skipped sample is bridged by a straight line.
        if (first)
            r.move_to(x, y);
        r.line_to(x, y);
        first = false;
    }
    return r;
}

void write_drift_plot(OutputFile& out, const std::string& path,
                      const std::vector<EnergySample>& samples)
{
    // The SVG text is written and committed here, while the PNG branch hands the open file to
    // write_png.
    if (ends_with(path, ".svg") || ends_with(path, ".SVG")) {
        out.write(drift_plot_svg(samples));
        out.commit();
        return;
    }
    write_png(drift_plot_raster(samples), out,
              {{"Software", "vexorbia-cli"}, {"Title", "relative energy drift against time"}});
}

} // namespace vx
