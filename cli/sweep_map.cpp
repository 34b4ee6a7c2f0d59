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
    static const std::map<char, const char*> g = {
        {'0', "###" "#.#" "#.#" "#.#" "###"}, {'1', ".#." "##." ".#." ".#." "###"},
        {'2', "###" "..#" "###" "#.." "###"}, {'3', "###" "..#" ".##" "..#" "###"},
        {'4', "#.#" "#.#" "###" "..#" "..#"}, {'5', "###" "#.." "###" "..#" "###"},
        {'6', "###" "#.." "###" "#.#" "###"}, {'7', "###" "..#" ".#." ".#." ".#."},
        {'8', "###" "#.#" "###" "#.#" "###"}, {'9', "###" "#.#" "###" "..#" "###"},
        {'a', ".#." "#.#" "###" "#.#" "#.#"}, {'b', "##." "#.#" "##." "#.#" "##."},
        {'c', ".##" "#.." "#.." "#.." ".##"}, {'d', "##." "#.#" "#.#" "#.#" "##."},
        {'e', "###" "#.." "##." "#.." "###"}, {'f', "###" "#.." "##." "#.." "#.."},
        {'g', ".##" "#.." "#.#" "#.#" ".##"}, {'h', "#.#" "#.#" "###" "#.#" "#.#"},
        {'i', "###" ".#." ".#." ".#." "###"}, {'j', "..#" "..#" "..#" "#.#" ".#."},
        {'k', "#.#" "#.#" "##." "#.#" "#.#"}, {'l', "#.." "#.." "#.." "#.." "###"},
        {'m', "#.#" "###" "###" "#.#" "#.#"}, {'n', "##." "#.#" "#.#" "#.#" "#.#"},
        {'o', ".#." "#.#" "#.#" "#.#" ".#."}, {'p', "##." "#.#" "##." "#.." "#.."},
        {'q', ".#." "#.#" "#.#" "##." ".##"}, {'r', "##." "#.#" "##." "#.#" "#.#"},
        {'s', ".##" "#.." ".#." "..#" "##."}, {'t', "###" ".#." ".#." ".#." ".#."},
        {'u', "#.#" "#.#" "#.#" "#.#" "###"}, {'v', "#.#" "#.#" "#.#" "#.#" ".#."},
        {'w', "#.#" "#.#" "###" "###" "#.#"}, {'x', "#.#" "#.#" ".#." "#.#" "#.#"},
        {'y', "#.#" "#.#" ".#." ".#." ".#."}, {'z', "###" "..#" ".#." "#.." "###"},
        {'.', "..." "..." "..." "..." ".#."}, {'-', "..." "..." "###" "..." "..."},
        {'+', "..." ".#." "###" ".#." "..."}, {'_', "..." "..." "..." "..." "###"},
        {':', "..." ".#." "..." ".#." "..."}, {'(', "..#" ".#." ".#." ".#." "..#"},
        {')', "#.." ".#." ".#." ".#." "#.."}, {'=', "..." "###" "..." "###" "..."},
        {',', "..." "..." "..." ".#." "#.."}, {'/', "..#" "..#" ".#." "#.." "#.."},
    };
    return g;
}

constexpr int scale = 2, advance = 8, text_height = 10;

int text_width(const std::string& t) { return static_cast<int>(t.size()) * advance; }

struct Image {
    int width, height;
    std::vector<std::uint8_t> rgb;

    Image(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 255) {}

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
            const char lower = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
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
    f = std::clamp(f, 0.0, 1.0) * 4;
    const int i = std::min(static_cast<int>(f), 3);
    const double t = f - i;
    const auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
    };
    return {mix(stops[i].r, stops[i + 1].r), mix(stops[i].g, stops[i + 1].g),
            mix(stops[i].b, stops[i + 1].b)};
}

constexpr Rgb no_value{190, 190, 190};
constexpr Rgb category_colours[] = {{230, 159, 0},  {86, 180, 233}, {0, 158, 115},
                                    {240, 228, 66}, {0, 114, 178},  {213, 94, 0},
                                    {204, 121, 167}, {0, 0, 0}};

std::optional<double> number(const std::string& t)
{
    double v;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string short_number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

// The distinct texts of a column, in the order they first appear.
std::vector<std::string> distinct(const SweepTable& t, std::size_t column)
{
    std::vector<std::string> seen;
    for (const auto& row : t.rows)
        if (std::find(seen.begin(), seen.end(), row[column]) == seen.end())
            seen.push_back(row[column]);
    return seen;
}

} // namespace

void write_sweep_map(const SweepTable& t, const std::string& column, const std::string& path)
{
    if (t.varied != 2)
        throw OverrideError("--map needs two varied keys; the sweep has " +
                            std::to_string(t.varied));
    const auto col_it = std::find(t.columns.begin() + 1, t.columns.end(), column);
    if (col_it == t.columns.end())
        throw OverrideError("--value " + column + ": no such column");
    const std::size_t c = static_cast<std::size_t>(col_it - t.columns.begin());

    // The first key up the map, the second across it.
    const std::vector<std::string> ys = distinct(t, 1), xs = distinct(t, 2);
    const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
    const int cell = std::clamp(480 / std::max({nx, ny, 1}), 2, 48);

    // Numbers run through the scale; any other text makes the column one
    // of categories.
    bool numeric = true;
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& row : t.rows) {
        const std::optional<double> v = number(row[c]);
        if (v) {
            lo = std::min(lo, *v);
            hi = std::max(hi, *v);
        } else if (!row[c].empty() && row[c] != "nan" && row[c] != "inf" && row[c] != "-inf") {
            numeric = false;
        }
    }
    const bool any = lo <= hi;
    const bool logarithmic = numeric && any && lo > 0 && hi / lo > 100;
    const auto position = [&](double v) {
        if (!(hi > lo))
            return 0.5;
        return logarithmic ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                           : (v - lo) / (hi - lo);
    };
    std::vector<std::string> categories;
    if (!numeric)
        for (const std::string& v : distinct(t, c))
            if (!v.empty())
                categories.push_back(v);
    const auto colour_of = [&](const std::string& text) -> Rgb {
        if (numeric) {
            const std::optional<double> v = number(text);
            return v ? scale_colour(position(*v)) : no_value;
        }
        if (text == "none")
            return {235, 235, 235};
        const auto k = std::find(categories.begin(), categories.end(), text) - categories.begin();
        return text.empty() ? no_value : category_colours[k % std::size(category_colours)];
    };

    const std::string title = column + " by " + t.columns[1] + " (up) and " + t.columns[2] +
                              " (across)";
    const int left = 12 + std::max(text_width(ys.front()), text_width(ys.back()));
    const int top = 12 + text_height + 12;
    const int gw = nx * cell, gh = ny * cell;
    const int legend_x = left + gw + 24;

    std::vector<std::string> legend_labels;
    if (numeric && any) {
        legend_labels = {short_number(hi), short_number(lo)};
        if (logarithmic)
            legend_labels.push_back("log scale");
    } else {
        legend_labels = categories;
    }
    legend_labels.push_back("no value");
    int label_width = 0;
    for (const std::string& l : legend_labels)
        label_width = std::max(label_width, text_width(l));
    const int legend_h = numeric ? std::max(gh, 120) : 16 * static_cast<int>(legend_labels.size());
    const int width = std::max(legend_x + 16 + 8 + label_width, text_width(title) + 24) + 12;
    const int height = top + std::max(gh, legend_h) + 12 + 2 * (text_height + 6) + 12;

    Image img(width, height);
    img.text(12, 12, title);
    for (const auto& row : t.rows) {
        const int ix = static_cast<int>(std::find(xs.begin(), xs.end(), row[2]) - xs.begin());
        const int iy = static_cast<int>(std::find(ys.begin(), ys.end(), row[1]) - ys.begin());
        img.fill(left + ix * cell, top + (ny - 1 - iy) * cell, cell, cell, colour_of(row[c]));
    }
    // Axes: the first and last value of each key at its ends, the second
    // key's name below.
    if (ny > 1)
        img.text(left - 6 - text_width(ys.back()), top, ys.back());
    img.text(left - 6 - text_width(ys.front()), top + gh - text_height, ys.front());
    const int below = top + gh + 6;
    img.text(left, below, xs.front());
    if (nx > 1)
        img.text(std::max(left + text_width(xs.front()) + advance, left + gw - text_width(xs.back())),
                 below, xs.back());
    img.text(left + std::max(0, (gw - text_width(t.columns[2])) / 2), below + text_height + 6,
             t.columns[2]);

    if (numeric && any) {
        for (int y = 0; y < legend_h; ++y) {
            const double f = 1 - static_cast<double>(y) / std::max(legend_h - 1, 1);
            img.fill(legend_x, top + y, 16, 1, scale_colour(f));
        }
        img.text(legend_x + 24, top, legend_labels[0]);
        img.text(legend_x + 24, top + legend_h - text_height, legend_labels[1]);
        if (logarithmic)
            img.text(legend_x + 24, top + legend_h / 2 - text_height / 2, "log scale");
        img.fill(legend_x, top + legend_h + 8, 16, 12, no_value);
        img.text(legend_x + 24, top + legend_h + 9, "no value");
    } else {
        int y = top;
        for (const std::string& l : legend_labels) {
            img.fill(legend_x, y, 16, 12, l == "no value" ? no_value : colour_of(l));
            img.text(legend_x + 24, y + 1, l);
            y += 16;
        }
    }
    OutputFile file(path, NewFileMode::readable);
    write_rgb_png(img.width, img.height, img.rgb, file,
                  {{"Software", std::string("vexorbia-cli ") + program_version},
                   {"Title", title}});
}

} // namespace vx::cli
