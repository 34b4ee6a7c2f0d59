// SPDX-License-Identifier: MIT
#include "cli/sweep_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <map>
#include <optional>

#include "cli/overrides.h"
#include "io/png_file.h"
#include "vexorbia_version.h"

namespace vx::cli {

namespace {

// A 3 x 5 pixel font, drawn twice as large: rows from the top, '#' set.
// Upper-case letters are drawn as lower-case; anything else as a blank.
const std::map<char, const char*>& glyphs()
{
    // The map is built on the first call and shared from then on. Each glyph is one string of 15
    // characters joined from five literals, so character i is the pixel in column i % 3 of row i /
    // 3. Image::text reads all 15 without a length check, so a new glyph needs exactly five rows
    // of three.
    static const std::map<char, const char*> g = {
        {'0',
         "###"
         "#.#"
         "#.#"
         "#.#"
         "###"},
        {'1',
         ".#."
         "##."
         ".#."
         ".#."
         "###"},
        {'2',
         "###"
         "..#"
         "###"
         "#.."
         "###"},
        {'3',
         "###"
         "..#"
         ".##"
         "..#"
         "###"},
        {'4',
         "#.#"
         "#.#"
         "###"
         "..#"
         "..#"},
        {'5',
         "###"
         "#.."
         "###"
         "..#"
         "###"},
        {'6',
         "###"
         "#.."
         "###"
         "#.#"
         "###"},
        {'7',
         "###"
         "..#"
         ".#."
         ".#."
         ".#."},
        {'8',
         "###"
         "#.#"
         "###"
         "#.#"
         "###"},
        {'9',
         "###"
         "#.#"
         "###"
         "..#"
         "###"},
        {'a',
         ".#."
         "#.#"
         "###"
         "#.#"
         "#.#"},
        {'b',
         "##."
         "#.#"
         "##."
         "#.#"
         "##."},
        {'c',
         ".##"
         "#.."
         "#.."
         "#.."
         ".##"},
        {'d',
         "##."
         "#.#"
         "#.#"
         "#.#"
         "##."},
        {'e',
         "###"
         "#.."
         "##."
         "#.."
         "###"},
        {'f',
         "###"
         "#.."
         "##."
         "#.."
         "#.."},
        {'g',
         ".##"
         "#.."
         "#.#"
         "#.#"
         ".##"},
        {'h',
         "#.#"
         "#.#"
         "###"
         "#.#"
         "#.#"},
        {'i',
         "###"
         ".#."
         ".#."
         ".#."
         "###"},
        {'j',
         "..#"
         "..#"
         "..#"
         "#.#"
         ".#."},
        {'k',
         "#.#"
         "#.#"
         "##."
         "#.#"
         "#.#"},
        {'l',
         "#.."
         "#.."
         "#.."
         "#.."
         "###"},
        {'m',
         "#.#"
         "###"
         "###"
         "#.#"
         "#.#"},
        {'n',
         "##."
         "#.#"
         "#.#"
         "#.#"
         "#.#"},
        {'o',
         ".#."
         "#.#"
         "#.#"
         "#.#"
         ".#."},
        {'p',
         "##."
         "#.#"
         "##."
         "#.."
         "#.."},
        {'q',
         ".#."
         "#.#"
         "#.#"
         "##."
         ".##"},
        {'r',
         "##."
         "#.#"
         "##."
         "#.#"
         "#.#"},
        {'s',
         ".##"
         "#.."
         ".#."
         "..#"
         "##."},
        {'t',
         "###"
         ".#."
         ".#."
         ".#."
         ".#."},
        {'u',
         "#.#"
         "#.#"
         "#.#"
         "#.#"
         "###"},
        {'v',
         "#.#"
         "#.#"
         "#.#"
         "#.#"
         ".#."},
        {'w',
         "#.#"
         "#.#"
         "###"
         "###"
         "#.#"},
        {'x',
         "#.#"
         "#.#"
         ".#."
         "#.#"
         "#.#"},
        {'y',
         "#.#"
         "#.#"
         ".#."
         ".#."
         ".#."},
        {'z',
         "###"
         "..#"
         ".#."
         "#.."
         "###"},
        {'.',
         "..."
         "..."
         "..."
         "..."
         ".#."},
        {'-',
         "..."
         "..."
         "###"
         "..."
         "..."},
        {'+',
         "..."
         ".#."
         "###"
         ".#."
         "..."},
        {'_',
         "..."
         "..."
         "..."
         "..."
         "###"},
        {':',
         "..."
         ".#."
         "..."
         ".#."
         "..."},
        {'(',
         "..#"
         ".#."
         ".#."
         ".#."
         "..#"},
        {')',
         "#.."
         ".#."
         ".#."
         ".#."
         "#.."},
        {'=',
         "..."
         "###"
         "..."
         "###"
         "..."},
        {',',
         "..."
         "..."
         "..."
         ".#."
         "#.."},
        {'/',
         "..#"
         "..#"
         ".#."
         "#.."
         "#.."},
    };
    return g;
}

// In pixels: a glyph is 3 * 2 = 6 wide and 5 * 2 = 10 high, and the advance of 8 leaves a gap of 2
// before the next one. A change of scale needs the other two to follow.
constexpr int scale = 2, advance = 8, text_height = 10;

// Counts bytes, as Image::text does, so a character of two UTF-8 bytes takes two places. The gap
// after the last glyph is included: "abc" gives 24 though its ink ends at 22.
int text_width(const std::string& t) { return static_cast<int>(t.size()) * advance; }

// An RGB picture kept row by row from the top, three bytes a pixel: pixel (x, y) starts at byte (y
// * width + x) * 3.
struct Image {
    int width, height;
    std::vector<std::uint8_t> rgb;

    // Every byte 255 makes the picture white to begin with. The cast comes first so that the whole
    // product is taken in size_t, not in int.
    Image(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 255) {}

    // Paints the part of the rectangle that lies in the picture, its right and bottom ends
    // excluded: fill(-2, 0, 5, 1, c) sets columns 0 to 2 of row 0. What lies outside is dropped
    // without an error, so a layout that is too small shows as cut text.
    void fill(int x, int y, int w, int h, Rgb c)
    {
        for (int row = std::max(y, 0); row < std::min(y + h, height); ++row)
            for (int col = std::max(x, 0); col < std::min(x + w, width); ++col) {
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(row) * width + col) * 3];
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
    }

    void text(int x, int y, const std::string& t)
    {
        for (char ch : t) {
            // Only A to Z are folded, by arithmetic, so the bytes of a UTF-8 character pass
            // unchanged and no locale plays a part.
            const char lower = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
            // Character 7 of a glyph is column 1 of row 2, hence a 2 x 2 square at x + 2, y + 4. A
            // character without a glyph paints nothing but still moves x on, which keeps the text
            // as wide as text_width says.
            const auto g = glyphs().find(lower);
            if (g != glyphs().end())
                for (int i = 0; i < 15; ++i)
                    if (g->second[i] == '#')
                        fill(x + (i % 3) * scale, y + (i / 3) * scale, scale, scale, {0, 0, 0});
            x += advance;
        }
    }
};

// Five stops from dark blue through green to yellow.
Rgb scale_colour(double f)
{
    static constexpr Rgb stops[] = {
        {68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
    // Five stops bound four intervals: f = 0.6 becomes 2.4, so i = 2 and t = 0.4, and the mix of
    // stops 2 and 3 is {57, 167, 123}. f must not be NaN, which clamp would pass on to the int
    // cast; colour_of keeps such cells away.
    f = std::clamp(f, 0.0, 1.0) * 4;
    // At f = 1 the product is 4; the cap at 3 keeps stops[i + 1] inside the array, and t = 1 then
    // gives the last stop exactly.
    const int i = std::min(static_cast<int>(f), 3);
    const double t = f - i;
    const auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
    };
    return {mix(stops[i].r, stops[i + 1].r), mix(stops[i].g, stops[i + 1].g),
            mix(stops[i].b, stops[i + 1].b)};
}

constexpr Rgb no_value{190, 190, 190};
constexpr Rgb category_colours[] = {{230, 159, 0}, {86, 180, 233}, {0, 158, 115},   {240, 228, 66},
                                    {0, 114, 178}, {213, 94, 0},   {204, 121, 167}, {0, 0, 0}};

std::optional<double> number(const std::string& t)
{
    double v;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be one finite number: "1.5x" and an empty field give nothing, and so do
    // "nan" and "inf", which from_chars itself accepts. v is looked at last, because it is not set
    // when the parse fails.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string short_number(double v)
{
    char buf[32];
    // Three significant digits keep the legend narrow: 1234.5 becomes "1.23e+03".
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

// How the cells become colours: numbers run through the scale (logarithmic
// when they are all positive and span more than a factor of 100); the
// codes of a column of categories each get a colour.
class ColourKey {
public:
    // Keeps the pointer to the codes, which must outlive the key; a null pointer means a numeric
    // column. For categories the range stays unset.
    ColourKey(const std::vector<double>& cells, const std::vector<std::string>* codes)
        : codes_(codes)
    {
        if (codes_)
            return;
        for (const double v : cells)
            if (std::isfinite(v)) {
                lo_ = std::min(lo_, v);
                hi_ = std::max(hi_, v);
            }
        // scaled() is asked first, since without a finite cell lo_ and hi_ are still the
        // infinities. Cells from 0.5 to 50 have the ratio 100 and stay linear; from 0.5 to 60 it
        // is 120 and the scale is logarithmic.
        logarithmic_ = scaled() && lo_ > 0 && hi_ / lo_ > 100;
    }

    bool numeric() const { return !codes_; }
    // A scale with at least one number on it.
    bool scaled() const { return numeric() && lo_ <= hi_; }
    bool logarithmic() const { return logarithmic_; }

    Rgb colour_of(double cell) const
    {
        if (numeric())
            return std::isfinite(cell) ? scale_colour(position(cell)) : no_value;
        // A category cell is an index into the codes, as SweepMap::add stored it. "none" is a pale
        // grey wherever it comes but still uses up its index, and the ninth code takes the first
        // colour again.
        const std::size_t k = static_cast<std::size_t>(cell);
        return (*codes_)[k] == "none" ? Rgb{235, 235, 235}
                                      : category_colours[k % std::size(category_colours)];
    }

    // The legend's texts: the ends of the scale (and whether it is
    // logarithmic) or the categories, then "no value".
    std::vector<std::string> labels() const
    {
        std::vector<std::string> l;
        if (scaled()) {
            // draw_legend takes these by position: the upper end first, the lower end second.
            l = {short_number(hi_), short_number(lo_)};
            if (logarithmic_)
                l.push_back("log scale");
        } else if (codes_) {
            l = *codes_;
        }
        l.push_back("no value");
        return l;
    }

private:
    double position(double v) const
    {
        // When all numbers are equal the division below would be 0 / 0; the middle of the scale
        // stands for them instead.
        if (!(hi_ > lo_))
            return 0.5;
        // On a logarithmic scale from 0.01 to 100 the value 1 lies at (0 + 2) / (2 + 2) = 0.5.
        return logarithmic_
                   ? (std::log10(v) - std::log10(lo_)) / (std::log10(hi_) - std::log10(lo_))
                   : (v - lo_) / (hi_ - lo_);
    }

    const std::vector<std::string>* codes_;
    bool logarithmic_ = false;
    // An inverted range, so that the first finite cell sets both ends and a range still inverted
    // means that there was none.
    double lo_ = INFINITY, hi_ = -INFINITY;
};

// Where everything goes: the title, the grid of cells (the first key's
// values up, the second's across) with its axis texts, the legend.
struct MapLayout {
    int nx, ny, cell;
    int left, top, gw, gh;
    int legend_x, legend_h;
    int width, height;
};

// Computes every size before the picture exists, as Image cannot grow. xs and ys must not be
// empty. The margins and gaps here are repeated as numbers in draw_axes and draw_legend and have
// to change together with them.
MapLayout layout_of(const std::vector<std::string>& xs, const std::vector<std::string>& ys,
                    const ColourKey& key, const std::string& title)
{
    MapLayout m;
    m.nx = static_cast<int>(xs.size());
    m.ny = static_cast<int>(ys.size());
    // Aims at a longer side of 480 pixels: 10 values get cells of 48, 100 get 4. Beyond 240 values
    // the lower bound of 2 lets the grid grow, 300 values taking 600 pixels. The 1 keeps the
    // divisor from being zero.
    m.cell = std::clamp(480 / std::max({m.nx, m.ny, 1}), 2, 48);
    // Only the first and last value are drawn beside the grid, so the width of those between does
    // not count.
    m.left = 12 + std::max(text_width(ys.front()), text_width(ys.back()));
    m.top = 12 + text_height + 12;
    m.gw = m.nx * m.cell;
    m.gh = m.ny * m.cell;
    m.legend_x = m.left + m.gw + 24;
    const std::vector<std::string> labels = key.labels();
    int label_width = 0;
    for (const std::string& l : labels)
        label_width = std::max(label_width, text_width(l));
    m.legend_h = key.numeric() ? std::max(m.gh, 120) : 16 * static_cast<int>(labels.size());
    m.width = std::max(m.legend_x + 16 + 8 + label_width, text_width(title) + 24) + 12;
    // The space under the grid holds two lines of text; the "no value" box below a number scale
    // ends 20 pixels under the bar and fits in it too.
    m.height = m.top + std::max(m.gh, m.legend_h) + 12 + 2 * (text_height + 6) + 12;
    return m;
}

// The first and last value of each key at its ends, the second key's name
// below the grid.
void draw_axes(Image& img, const MapLayout& m, const std::vector<std::string>& xs,
               const std::vector<std::string>& ys, const std::string& across)
{
    if (m.ny > 1)
        img.text(m.left - 6 - text_width(ys.back()), m.top, ys.back());
    img.text(m.left - 6 - text_width(ys.front()), m.top + m.gh - text_height, ys.front());
    const int below = m.top + m.gh + 6;
    img.text(m.left, below, xs.front());
    // The last value ends flush with the grid, but on a narrow grid it moves right to stay one
    // character clear of the first: with both texts 24 wide and a grid of 20, it starts at left +
    // 32.
    if (m.nx > 1)
        img.text(std::max(m.left + text_width(xs.front()) + advance,
                          m.left + m.gw - text_width(xs.back())),
                 below, xs.back());
    img.text(m.left + std::max(0, (m.gw - text_width(across)) / 2), below + text_height + 6,
             across);
}

// Draws either a bar with its end values or a list of boxes. A numeric column without any number
// takes the second way, with "no value" as its only entry.
void draw_legend(Image& img, const MapLayout& m, const ColourKey& key)
{
    const std::vector<std::string> labels = key.labels();
    if (key.scaled()) {
        for (int y = 0; y < m.legend_h; ++y) {
            // Runs from 1 in the top row to 0 in the bottom one, so large values are at the top.
            const double f = 1 - static_cast<double>(y) / std::max(m.legend_h - 1, 1);
            img.fill(m.legend_x, m.top + y, 16, 1, scale_colour(f));
        }
        img.text(m.legend_x + 24, m.top, labels[0]);
        img.text(m.legend_x + 24, m.top + m.legend_h - text_height, labels[1]);
        if (key.logarithmic())
            img.text(m.legend_x + 24, m.top + m.legend_h / 2 - text_height / 2, "log scale");
        img.fill(m.legend_x, m.top + m.legend_h + 8, 16, 12, no_value);
        img.text(m.legend_x + 24, m.top + m.legend_h + 9, "no value");
    } else {
        int y = m.top;
        for (std::size_t k = 0; k < labels.size(); ++k) {
            // The labels before the last are the codes in their own order, so k is also the index
            // that colour_of expects.
            img.fill(m.legend_x, y, 16, 12,
                     k + 1 == labels.size() ? no_value : key.colour_of(static_cast<double>(k)));
            img.text(m.legend_x + 24, y + 1, labels[k]);
            y += 16;
        }
    }
}

} // namespace

SweepMap::SweepMap(const Grid& g, const std::string& column)
{
    if (g.axes.size() != 2)
        throw OverrideError("--map needs two varied keys; the sweep has " +
                            std::to_string(g.axes.size()));
    const std::vector<std::string> columns = header(g);
    // The search starts after the first column, the point's index, which cannot be mapped. The
    // keys themselves can.
    const auto c = std::find(columns.begin() + 1, columns.end(), column);
    if (c == columns.end()) {
        std::string list;
        for (auto n = columns.begin() + 1; n != columns.end(); ++n)
            list += (list.empty() ? "" : ", ") + *n;
        throw OverrideError("--value " + column + ": no such column; the columns are " + list);
    }
    // Counted from the index column, so it applies directly to the fields of a split row.
    column_ = static_cast<std::size_t>(c - columns.begin());
    ys_ = g.axes[0].values;
    xs_ = g.axes[1].values;
    names_ = {column, columns[1], columns[2]};
    categories_ = column == "fault";
    cells_.reserve(static_cast<std::size_t>(g.points));
}

void SweepMap::add(const std::string& field)
{
    if (!categories_) {
        // A field that is no finite number still takes its place, because a cell's position in
        // cells_ is its grid point.
        cells_.push_back(number(field).value_or(NAN));
        return;
    }
    const auto k = std::find(codes_.begin(), codes_.end(), field); // a handful of codes
    // The index is taken before push_back, which may invalidate k. For a new code k is the end,
    // whose distance is the index the code is about to get: "none", "none", "overflow" store 0, 0,
    // 1.
    cells_.push_back(static_cast<double>(k - codes_.begin()));
    if (k == codes_.end())
        codes_.push_back(field);
}

// The order is fixed by what each step needs: the range of the cells gives the legend's texts,
// these give the layout, and the layout gives the picture's size.
void SweepMap::write(OutputFile& file) const
{
    const ColourKey key(cells_, categories_ ? &codes_ : nullptr);
    const std::string title =
        names_[0] + " by " + names_[1] + " (up) and " + names_[2] + " (across)";
    const MapLayout m = layout_of(xs_, ys_, key, title);

    Image img(m.width, m.height);
    img.text(12, 12, title);
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        // The second key varies fastest. With three values across, point 4 is column 1 of row 1,
        // and rows count from the bottom, hence ny - 1 - iy below.
        const int ix = static_cast<int>(k % xs_.size()), iy = static_cast<int>(k / xs_.size());
        img.fill(m.left + ix * m.cell, m.top + (m.ny - 1 - iy) * m.cell, m.cell, m.cell,
                 key.colour_of(cells_[k]));
    }
    draw_axes(img, m, xs_, ys_, names_[2]);
    draw_legend(img, m, key);
    write_rgb_png(img.width, img.height, img.rgb, file,
                  {{"Software", std::string("vexorbia-cli ") + program_version}, {"Title", title}});
}

} // namespace vx::cli
