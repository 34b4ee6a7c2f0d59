// SPDX-License-Identifier: MIT
#include "cli/sweep_grid.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "cli/summary.h"
#include "io/system_file.h"
#include "text/units.h"

namespace vx::cli {

namespace {

// The key's text is left out of the comparison, so two keys that parse to one field, body and axis
// are the same key however they were typed.
bool same_field(const OverrideKey& a, const OverrideKey& b)
{
    return a.field == b.field && a.body == b.body && a.axis == b.axis;
}

} // namespace

// No sign, space or point passes, so a std::stoi or std::stoull after this check can fail only on
// size; callers bound the digit count themselves.
bool whole_number(std::string_view t)
{
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// A colon after the first '=' selects the range form, otherwise the text is a list. Both forms
// send each value through real, which reads it, and push, which checks it and stores it as text,
// so equal numbers end up as equal texts.
Axis parse_vary(const std::string& text)
{
    const std::string where = "--vary " + text + ": ";
    const std::string forms = "expected KEY=FROM:TO:COUNT, KEY=FROM:TO:COUNT:log or KEY=V1,V2,...";
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos)
        throw OverrideError(where + forms);
    Axis axis{parse_key(text.substr(0, eq), "--vary"), text, {}};
    if (axis.key.field == OverrideKey::frame)
        throw OverrideError(where + "frame is not varied; give --set frame=com");
    const std::string range = text.substr(eq + 1);
    // One value as --set reads it (units allowed), as a real.
    std::string bad = "the values must be reals";
    // Captures bad by reference: the range branch changes that message later and real then throws
    // the new one.
    const auto real = [&](const std::string& t) {
        if (axis.key.is_integer()) {
            // Read as reals and rounded, as the sweep always has.
            const std::optional<double> v = read_real_text(t);
            if (!v)
                throw OverrideError(where + bad);
            return *v;
        }
        // A number that is no real keeps the message of a range's ends.
        if (!read_real_text(t) && !find_unit(split_unit(t).unit))
            throw OverrideError(where + bad);
        return read_real_value(axis.key, t, where);
    };
    const auto push = [&](double v) {
        // Comes before the rounding and the cast, and is the only finiteness check that listed
        // values get.
        if (!std::isfinite(v))
            throw OverrideError(where + "the values must be finite");
        if (axis.key.is_integer()) {
            // Ties go to the even number in the default rounding mode: 2.5 becomes 2 and 3.5
            // becomes 4. Rounding can repeat a value, and repeats are kept: 0:1:5 on an integer
            // key gives 0, 0, 0, 1, 1, still five grid points.
            const double r = std::nearbyint(v);
            // Tested on the double because casting one outside the range of int32_t is undefined
            // behaviour.
            if (!(r >= INT32_MIN && r <= INT32_MAX))
                throw OverrideError(where + "the values must fit a 32-bit integer");
            axis.values.push_back(std::to_string(static_cast<std::int32_t>(r)));
        } else {
            axis.values.push_back(real_text(v));
        }
    };
    if (range.find(':') == std::string::npos) {
        // V1,V2,...: the values as listed.
        std::size_t p = 0;
        for (;;) {
            const std::size_t comma = range.find(',', p);
            // An empty piece, as in "1,,2", after a trailing comma or with nothing after '=', is
            // refused by the next check.
            const std::string v = range.substr(p, comma == std::string::npos ? comma : comma - p);
            if (v.empty())
                throw OverrideError(where + forms);
            if (axis.values.size() >= 999999)
                throw OverrideError(where + "at most 999999 values");
            push(real(v));
            if (comma == std::string::npos)
                break;
            p = comma + 1;
        }
        return axis;
    }
    std::vector<std::string> parts;
    // Empty parts are kept, so a trailing colon as in "1:2:3:" makes a fourth part that is not
    // "log" and is refused.
    for (std::size_t p = 0;;) {
        const std::size_t c = range.find(':', p);
        parts.push_back(range.substr(p, c == std::string::npos ? c : c - p));
        if (c == std::string::npos)
            break;
        p = c + 1;
    }
    if (parts.size() != 3 && !(parts.size() == 4 && parts[3] == "log"))
        throw OverrideError(where + forms);
    const bool log = parts.size() == 4;
    bad = "FROM and TO must be finite reals";
    const std::string& count_text = parts[2];
    const double from = real(parts[0]), to = real(parts[1]);
    if (!std::isfinite(from) || !std::isfinite(to))
        throw OverrideError(where + "FROM and TO must be finite reals");
    // One sign makes TO / FROM positive, as log10 needs, and negative ranges work too:
    // -1:-100:3:log gives -1, -10, -100.
    if (log && !((from > 0 && to > 0) || (from < 0 && to < 0)))
        throw OverrideError(where + "log spacing needs FROM and TO of one sign, not zero");
    // The order matters: the digit and length checks keep std::stoi from throwing its own
    // exceptions. Leading zeros count towards the six digits.
    if (!whole_number(count_text) || count_text.size() > 6 || std::stoi(count_text) < 1)
        throw OverrideError(where + "COUNT must be a whole number from 1 to 999999");
    const int count = std::stoi(count_text);
    for (int i = 0; i < count; ++i) {
        // COUNT 1 is handled first because COUNT - 1 is a divisor below, and the last value is TO
        // itself, free of rounding error. For example 0:10:5 gives 0, 2.5, 5, 7.5, 10, and
        // 1:1000:4:log gives 1, 10, 100, 1000.
        const double v = count == 1       ? from
                         : i == count - 1 ? to
                         : log ? from * std::pow(10.0, std::log10(to / from) * i / (count - 1))
                               : from + (to - from) * i / (count - 1);
        // Finite ends are not enough: from -1e308 to 1e308 the difference TO - FROM is already
        // infinite.
        if (!std::isfinite(v))
            throw OverrideError(where + "the values from " + parts[0] + " to " + parts[1] +
                                " overflow a double");
        push(v);
    }
    return axis;
}

// Reads k as a mixed-radix number whose last axis is the lowest digit: dividing by the sizes of
// the later axes drops their digits, and the remainder picks this one. With axes of 2 and 3
// values, point 4 takes value 4 / 3 = 1 of axis 0 and value 4 % 3 = 1 of axis 1. Needs a <
// axes.size(); the reference lasts as long as the grid's values do.
const std::string& Grid::value(std::size_t a, std::uint64_t k) const
{
    for (std::size_t b = axes.size(); --b > a;)
        k /= axes[b].values.size();
    return axes[a].values[static_cast<std::size_t>(k % axes[a].values.size())];
}

std::vector<std::string> Grid::texts() const
{
    std::vector<std::string> t;
    for (const Axis& a : axes)
        t.push_back(a.text);
    return t;
}

// Compares values and not the typed texts, so 0:2:3 and 0,1,2 on one key are equal. The order of
// the axes counts, since it sets the numbering of the points.
bool Grid::operator==(const Grid& o) const
{
    if (axes.size() != o.axes.size())
        return false;
    for (std::size_t a = 0; a < axes.size(); ++a)
        if (!same_field(axes[a].key, o.axes[a].key) || axes[a].values != o.axes[a].values)
            return false;
    return true;
}

// With no --vary texts the grid has no axes and one point.
Grid make_grid(const std::vector<std::string>& vary)
{
    Grid g;
    for (const std::string& v : vary) {
        Axis axis = parse_vary(v);
        for (const Axis& a : g.axes)
            if (same_field(a.key, axis.key))
                throw OverrideError("--vary " + v + ": " + axis.key.text +
                                    " is varied already by --vary " + a.text);
        // Cannot overflow: points is at most max_grid_points here and an axis has at most 999999
        // values, so the product stays below 10^14. That relies on the limit being checked after
        // every axis.
        g.points *= axis.values.size();
        g.axes.push_back(std::move(axis));
        if (g.points > max_grid_points)
            throw OverrideError("--vary: more than " + std::to_string(max_grid_points) +
                                " grid points");
    }
    return g;
}

std::uint64_t grid_point(const std::string& text, const Grid& g)
{
    const std::string range = "the grid has " + std::to_string(g.points) + " points, 0 to " +
                              std::to_string(g.points - 1);
    if (!whole_number(text))
        throw OverrideError("--index " + text + ": not a point of the grid; " + range);
    // The grid has at most max_grid_points points: more digits are off it.
    const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
    // The length test runs first so that std::stoull never sees a number too large for it.
    if (digits.size() > 9 || std::stoull(digits) >= g.points)
        throw OverrideError("--index " + text + ": " + range);
    return std::stoull(digits);
}

PointRange parse_shard(const std::string& text, std::uint64_t points)
{
    const std::string where = "--shard " + text + ": ";
    const std::size_t slash = text.find('/');
    const std::string k_text = text.substr(0, slash);
    // Without a slash this is empty, which whole_number refuses; a second slash stays in the text
    // and is refused too.
    const std::string n_text = slash == std::string::npos ? "" : text.substr(slash + 1);
    // Up to 9 digits each: N of at most 999999999 shards.
    if (!whole_number(k_text) || !whole_number(n_text) || k_text.size() > 9 || n_text.size() > 9)
        throw OverrideError(where + "expected K/N, whole numbers with K from 0 to N - 1");
    const std::uint64_t k = std::stoull(k_text), n = std::stoull(n_text);
    if (n == 0 || k >= n)
        throw OverrideError(where + "K must be from 0 to N - 1");
    // One shard's end is the next one's start by the same formula, so no point is lost or doubled:
    // 10 points in 3 shards give [0, 3), [3, 6), [6, 10). With more shards than points some ranges
    // are empty. For points up to max_grid_points the products stay below about 10^17, well within
    // 64 bits.
    return {k * points / n, (k + 1) * points / n};
}

const std::vector<std::string>& measure_columns()
{
    static const std::vector<std::string> columns = {"closest_m", "closest_time_s",
                                                     "farthest_from_com_m"};
    return columns;
}

// The order here is the order a row's cells must follow. A varied key named like a summary column
// gets the "set_" prefix, which keeps the value asked for apart from the one the summary reports.
std::vector<std::string> header(const Grid& g)
{
    const std::vector<std::string>& summary = summary_columns();
    std::vector<std::string> h{"index"};
    for (const Axis& a : g.axes)
        h.push_back(std::find(summary.begin(), summary.end(), a.key.text) == summary.end()
                        ? a.key.text
                        : "set_" + a.key.text);
    h.insert(h.end(), summary.begin(), summary.end());
    h.insert(h.end(), measure_columns().begin(), measure_columns().end());
    return h;
}

} // namespace vx::cli
