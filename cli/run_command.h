// SPDX-License-Identifier: MIT
// `vexorbia-cli run`: runs a system file (or the built-in system) and writes
// what it drew and what was asked about it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/state_file.h"
#include "cli/trace.h"
#include "sim/body.h"
#include "sim/path.h"

namespace vx::cli {

class RunExtras;
class RunOutputs;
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
    bool colors = false;            // each body's trail in its own colour
    bool summary = false;           // also when no output is asked for
    bool json = false;              // the JSON report alone on standard output
    std::vector<std::string> sets;  // KEY=VALUE, applied after reading
    std::vector<std::string> views; // --view texts (cli/views.h)
    std::string energy_trace, plot; // energy over time (CSV, "-" allowed) and its plot
    std::string save_state, from_state, save_system; // continuing a run (cli/state_file.h)
    std::uint64_t frames = 0;           // --frames N: --png and --svg number N pictures
    std::vector<std::string> arguments; // the command line after the program's name, for the JSON
    std::string system_sha256;          // set by run_command for the JSON and the sidecar
    std::string meta;                   // --meta: the trace's sidecar; empty: beside it
};

// Returns the exit code (cli/usage.h); throws FileError for files that
// cannot be read or written, OutOfMemoryError when the file does not fit,
// OverrideError for a --set that cannot be applied.
int run_command(const RunOptions& o);

// The system of o.file (the built-in one without it), --set applied; with
// `sha256`, the SHA-256 of the bytes read (of `new`'s text for the built-in one).
SystemState load_system(const RunOptions& o, std::string* sha256 = nullptr);

// The system and clock of o.from_state, --set applied; with no --set steps
// it runs for the saved run's steps again.
SavedState load_state(const RunOptions& o);

// Reports what is wrong with o's size, --every and paths as a usage error
// and returns Exit::usage; Exit::ok when nothing is.
int check_run_options(const RunOptions& o);

// A run of checked options made ready: every output opened, so that a path
// that cannot be written fails (FileError) before any run starts. It holds
// no drawing, no system and no write buffer until it runs, so that many can
// wait for their turn.
class PreparedRun {
public:
    // With a trace_copy_limit, the trace is also kept in memory up to that
    // many bytes, for take_trace_copy().
    PreparedRun(const RunOptions& o, const View& view, std::size_t trace_copy_limit = 0);
    ~PreparedRun();
    PreparedRun(const PreparedRun&) = delete;
    PreparedRun& operator=(const PreparedRun&) = delete;

    // Runs s (its view the one given above), or draws it through `draw`,
    // and writes every output and report; with `trace_bytes` the trace is
    // those bytes; with `from`, the run continues from that clock
    // (continue_simulation). Returns the exit code.
    int run(SystemState& s, ViewDraw* draw = nullptr, const TraceBytes* trace_bytes = nullptr,
            const RunClock* from = nullptr);

    // After run(): the trace as it was written, when a copy was asked for
    // and fitted its limit.
    std::optional<TraceBytes> take_trace_copy();

private:
    RunOptions o_;
    std::unique_ptr<RunOutputs> out_;
    std::unique_ptr<RunExtras> extras_;
};

} // namespace vx::cli
