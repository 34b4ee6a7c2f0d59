// SPDX-License-Identifier: MIT
// The grid of a sweep: the varied keys (--vary KEY=FROM:TO:COUNT[:log] or
// KEY=V1,V2,...), their values as --set takes them, the numbering of the
// grid's points from 0 with the last key varying fastest, and the points one task runs
// (--index, --shard). Invariant: a Grid's points is the product of its
// axes' value counts, at most max_grid_points, and no key is varied twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/overrides.h"

namespace vx::cli {

inline constexpr std::uint64_t max_grid_points = 100000000;

// Decimal digits and nothing else, at least one.
bool whole_number(std::string_view t);

// One varied key, its --vary text as typed and the texts of its values.
struct Axis {
    OverrideKey key;
    std::string text;
    std::vector<std::string> values;
};

// KEY=FROM:TO:COUNT: COUNT values evenly from FROM to TO, both included
// (FROM alone for a COUNT of 1); KEY=FROM:TO:COUNT:log: FROM x
// 10^(log10(TO / FROM) x i / (COUNT - 1)) for i from 0 (exact for whole
// decades), FROM and TO themselves at the ends (of one sign, not zero); KEY=V1,V2,...: the values listed. FROM, TO and
// each V as --set reads them, units allowed; the values kept as the
// shortest text of the real in SI units, whole numbers (nearest) for ox,
// oy and oz. Throws OverrideError, quoting the text as typed.
Axis parse_vary(const std::string& text);

struct Grid {
    std::vector<Axis> axes;
    std::uint64_t points = 1;

    // The value of axis a at grid point k.
    const std::string& value(std::size_t a, std::uint64_t k) const;
    // The texts of the --vary options, in order.
    std::vector<std::string> texts() const;
    bool operator==(const Grid& o) const;
};

// The grid of the --vary texts; throws OverrideError for a bad text, a key
// varied twice and more than max_grid_points points.
Grid make_grid(const std::vector<std::string>& vary);

// Grid points [first, last).
struct PointRange {
    std::uint64_t first = 0, last = 0;
    bool operator==(const PointRange&) const = default;
};

// The grid point --index names: the text must be a whole number below the
// number of points; the messages show it as typed.
std::uint64_t grid_point(const std::string& text, const Grid& g);

// --shard K/N, K from 0 to N - 1: points floor(K P / N) to
// floor((K + 1) P / N) - 1 of a grid of P points, so that N tasks cover the
// grid, each point once. Throws OverrideError, quoting the text as typed.
PointRange parse_shard(const std::string& text, std::uint64_t points);

// The columns after the summary's: closest_m and closest_time_s (the
// closest approach of two active bodies over the run, start included, and
// when it first came), farthest_from_com_m (the largest distance of an
// active body from their centre of mass); reals, nan when not seen.
const std::vector<std::string>& measure_columns();

// The header of the rows: index, one column per varied key (named by its
// key; "set_steps" for steps, which the summary's steps made would clash
// with), the summary's columns, the measure columns. Every name is there once.
std::vector<std::string> header(const Grid& g);

} // namespace vx::cli
