// `vexorbia-cli run`: runs a system file (or the built-in system) and writes
// what it drew and what was asked about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::cli {

class ViewDraw;

struct RunOptions {
    std::string file; // empty for the built-in system, "-" for standard input
    std::string size = "800x600";
    std::string log, png, svg, trace; // empty when not asked for; "-" is standard output
    std::optional<std::string> every; // trace every K-th step; none picks K
    bool trace_long = false;          // --trace-format long
    std::int32_t threads = 0;         // threads for the step; 0: chosen from the body count
    bool state = false;
    bool energy = false;
    bool colors = false;           // each body's trail in its own colour
    bool summary = false;          // also when no output is asked for
    bool json = false;             // the JSON report alone on standard output
    std::vector<std::string> sets; // KEY=VALUE, applied after reading
    std::vector<std::string> views; // --view texts (cli/views.h)
    ViewDraw* draw = nullptr;       // one view's run: its view and how it draws
};

// Returns the exit code (cli/usage.h); throws FileError for files that
// cannot be read or written, OutOfMemoryError when the file does not fit,
// OverrideError for a --set that cannot be applied.
int run_command(const RunOptions& o);

} // namespace vx::cli
