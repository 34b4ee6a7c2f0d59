// SPDX-License-Identifier: MIT
// The colour map of a sweep over two keys: one cell per grid point coloured
// by one column of its row, the keys' ranges on the axes and a legend. A
// numeric column runs through a fixed colour scale (log10 when its values
// are positive and span more than a factor of 100); the fault column gets
// one colour per fault. Cells without a number are grey. Invariant: the map
// keeps one double per grid point, and costs time linear in the points.
#pragma once

#include <string>
#include <vector>

#include "cli/sweep_grid.h"
#include "io/output_file.h"

namespace vx::cli {

class SweepMap {
public:
    // Throws OverrideError when the grid has not two varied keys or the
    // rows no such column (the index is none to map).
    SweepMap(const Grid& g, const std::string& column);

    // Where the column is in a row.
    std::size_t column() const { return column_; }
    // The next grid point's field of the column: points come in index order.
    void add(const std::string& field);

    // Writes the PNG to `file`, opened before the runs, and commits it;
    // throws FileError when it cannot be written.
    void write(OutputFile& file) const;

private:
    std::vector<std::string> ys_, xs_; // the first key's values (up), the second's (across)
    std::vector<std::string> names_;   // the column's, the first key's, the second key's
    std::size_t column_;
    bool categories_;                // the fault column: a colour per code
    std::vector<std::string> codes_; // its codes, in the order they first come
    std::vector<double> cells_;      // numbers (NaN: none), or indices into codes_
};

} // namespace vx::cli
