// The sweep's rows as CSV text, and the merge of parts written by sweeps
// (--index) into the file the whole sweep writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/sweep_grid.h"
#include "cli/sweep_map.h"
#include "io/output_file.h"

namespace vx::cli {

std::string join(const std::vector<std::string>& fields, const char* separator);
std::string csv_line(const std::vector<std::string>& fields);
std::vector<std::string> split_csv(const std::string& line);
void write_table(const SweepTable& t, OutputFile& out);

// Reads the parts ("-" is standard input, which may hold several parts one
// after the other: a repeated header line is skipped), checks that they
// have the same columns and no index twice, and joins their rows in index
// order. Throws FileError.
SweepTable merge_parts(const std::vector<std::string>& parts, const std::optional<Grid>& grid);

} // namespace vx::cli
