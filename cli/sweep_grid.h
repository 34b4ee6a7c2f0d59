// The grid of a sweep: the varied keys (--vary KEY=FROM:TO:COUNT), their
// values as --set takes them, and the numbering of the grid's points from
// 0 with the last key varying fastest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/overrides.h"

namespace vx::cli {

// One varied key and the texts of its values, as --set would take them.
struct Axis {
    OverrideKey key;
    std::vector<std::string> values;
};

// KEY=FROM:TO:COUNT: COUNT values evenly from FROM to TO, both included
// (FROM alone for a COUNT of 1); whole numbers for ox, oy and oz. Throws
// OverrideError.
Axis parse_vary(const std::string& text);

struct Grid {
    std::vector<Axis> axes;
    std::uint64_t points = 1;

    // The value index on each axis of grid point k; the last axis runs
    // fastest.
    std::vector<std::size_t> position(std::uint64_t k) const
    {
        std::vector<std::size_t> pos(axes.size());
        for (std::size_t a = axes.size(); a-- > 0;) {
            pos[a] = static_cast<std::size_t>(k % axes[a].values.size());
            k /= axes[a].values.size();
        }
        return pos;
    }
};

// The grid of the --vary texts; throws OverrideError.
Grid make_grid(const std::vector<std::string>& vary);

// The grid point --index names: the text must be a whole number below the
// number of points; the messages show it as typed.
std::uint64_t grid_point(const std::string& text, const Grid& g);

// The header of the rows: index, the varied keys, the summary's columns.
std::vector<std::string> header(const Grid& g);

} // namespace vx::cli
