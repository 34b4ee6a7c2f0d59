// The colour map of a sweep over two keys: one cell per grid point coloured
// by one column of its row, the keys' ranges on the axes and a legend. A
// numeric column runs through a fixed colour scale (log10 when its values
// are positive and span more than a factor of 100); the fault column gets
// one colour per fault. Cells without a number are grey.
#pragma once

#include <string>
#include <vector>

#include "io/output_file.h"

namespace vx::cli {

struct SweepTable {
    std::vector<std::string> columns;          // index, the varied keys, the summary's
    std::vector<std::vector<std::string>> rows; // in index order
    std::size_t varied = 0;                    // the keys are columns 1 .. varied
};

// Writes the PNG to `file`, opened before the runs, and commits it. Throws
// OverrideError when the table has not two varied keys or no such column;
// FileError when the PNG cannot be written.
void write_sweep_map(const SweepTable& t, const std::string& column, OutputFile& file);

} // namespace vx::cli
