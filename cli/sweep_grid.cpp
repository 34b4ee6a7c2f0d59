#include "cli/sweep_grid.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "cli/summary.h"
#include "io/system_file.h"

namespace vx::cli {

Axis parse_vary(const std::string& text)
{
    const std::string where = "--vary " + text + ": ";
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos)
        throw OverrideError(where + "expected KEY=FROM:TO:COUNT");
    Axis axis{parse_key(text.substr(0, eq), "--vary"), {}};
    const std::string range = text.substr(eq + 1);
    const std::size_t c1 = range.find(':');
    const std::size_t c2 = c1 == std::string::npos ? c1 : range.find(':', c1 + 1);
    if (c2 == std::string::npos || range.find(':', c2 + 1) != std::string::npos)
        throw OverrideError(where + "expected KEY=FROM:TO:COUNT");
    const std::optional<double> from = read_real_text(range.substr(0, c1));
    const std::optional<double> to = read_real_text(range.substr(c1 + 1, c2 - c1 - 1));
    const std::string count_text = range.substr(c2 + 1);
    if (!from || !to || !std::isfinite(*from) || !std::isfinite(*to))
        throw OverrideError(where + "FROM and TO must be finite reals");
    if (count_text.empty() || count_text.size() > 6 ||
        count_text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(count_text) < 1)
        throw OverrideError(where + "COUNT must be a whole number from 1 to 999999");
    const int count = std::stoi(count_text);
    for (int i = 0; i < count; ++i) {
        const double v = count == 1       ? *from
                         : i == count - 1 ? *to
                                          : *from + (*to - *from) * i / (count - 1);
        if (axis.key.is_integer()) {
            const double r = std::nearbyint(v);
            if (!(r >= INT32_MIN && r <= INT32_MAX))
                throw OverrideError(where + "the values must fit a 32-bit integer");
            axis.values.push_back(std::to_string(static_cast<std::int32_t>(r)));
        } else {
            axis.values.push_back(real_text(v));
        }
    }
    return axis;
}

Grid make_grid(const std::vector<std::string>& vary)
{
    Grid g;
    for (const std::string& v : vary) {
        g.axes.push_back(parse_vary(v));
        g.points *= g.axes.back().values.size();
        if (g.points > 100000000)
            throw OverrideError("--vary: more than 100000000 grid points");
    }
    return g;
}

std::uint64_t grid_point(const std::string& text, const Grid& g)
{
    const std::string range = "the grid has " + std::to_string(g.points) + " points, 0 to " +
                              std::to_string(g.points - 1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw OverrideError("--index " + text + ": not a point of the grid; " + range);
    // The grid has at most 100000000 points: more digits are off it.
    const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
    if (digits.size() > 9 || std::stoull(digits) >= g.points)
        throw OverrideError("--index " + text + ": " + range);
    return std::stoull(digits);
}

std::vector<std::string> header(const Grid& g)
{
    std::vector<std::string> h{"index"};
    for (const Axis& a : g.axes)
        h.push_back(a.key.text);
    for (const std::string& c : summary_columns())
        h.push_back(c);
    return h;
}

} // namespace vx::cli
