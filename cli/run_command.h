// `vexorbia-cli run`: runs a system file (or the built-in system) and writes
// what it drew and what was asked about it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::cli {

struct RunOptions {
    std::string file; // empty for the built-in system
    std::string size = "800x600";
    std::string log, png, svg, trace; // empty when not asked for; log "-" is standard output
    std::uint64_t every = 0;          // trace every K-th step; 0 picks K
    bool trace_long = false;          // --trace-format long
    bool state = false;
    bool energy = false;
    bool colors = false;           // each body's trail in its own colour
    bool summary = false;          // also when no output is asked for
    bool json = false;             // the JSON report alone on standard output
    std::vector<std::string> sets; // KEY=VALUE, applied after reading
};

// Returns the exit code (cli/usage.h); throws FileError for files that
// cannot be read or written, OutOfMemoryError when the file does not fit,
// OverrideError for a --set that cannot be applied.
int run_command(const RunOptions& o);

} // namespace vx::cli
