// SPDX-License-Identifier: MIT
// The plumbing around a run's outputs: "-" as standard input and output,
// the checks made before a run (paths that clash, --every), every output
// opened before the run and each written after it on its own, and the
// errors of standard output itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/json_report.h"
#include "cli/trace.h"
#include "draw/draw_log.h"
#include "draw/raster.h"
#include "draw/svg_trails.h"
#include "io/output_file.h"
#include "io/png_file.h"
#include "sim/body.h"
#include "sim/surface_fan_out.h"

namespace vx::cli {

// The name standard input goes by in messages.
constexpr const char* standard_input = "standard input";

// Reads the system file FILE into s; "-" is standard input. Throws
// FileError (SystemFileError) or OutOfMemoryError.
void read_input(const std::string& file, SystemState& s);

// An output option ("--png") and the path given to it.
struct NamedOutput {
    std::string option;
    std::string path;
};

// The usage message when more than one output is "-", or an output names
// the input file or the same file as another output (through links, even
// dangling ones, followed as saving follows them, and other spellings too);
// empty when the paths are fine. Pipes and devices may be named twice. For
// any outputs of a command: every view's of a run, a sweep's CSV and map.
std::string clashing_paths(const std::string& input, const std::vector<NamedOutput>& outputs);

// The text of --every: a whole number from 1 to 2^64 - 1, nothing else.
std::optional<std::uint64_t> parse_every(const std::string& text);
extern const char* const every_range_message;

// Sends std::cout straight to the descriptor through a writer that keeps
// the reason of the first failed write; everything the program prints on
// standard output goes through std::cout from then on.
void route_standard_output();

// Flushes standard output; after any failed write to it, prints
// "vexorbia-cli: standard output: cannot write: <reason>" on standard error
// and returns false.
bool finish_standard_output();

// "a", "a and b", "a, b and c": the things a message names.
std::string listed(const std::vector<std::string>& names);

// printf onto `out`, for the lines of numbers.
template <class... Values>
void print_to(std::ostream& out, const char* format, Values... values)
{
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format, values...);
    out.write(buf, std::min<std::streamsize>(n, sizeof buf - 1));
}

// What a run draws into and samples, each file output opened at once.
struct RunOutputPaths {
    std::string log, png, svg, trace;
    std::uint64_t every = 0;
    TraceFormat trace_format = TraceFormat::wide;
    bool colors = false; // each body's trail in its colour, in the PNG and the SVG
    bool bounds = false; // note the bounding box of the lines drawn
    PngTexts png_texts;
    std::size_t trace_copy_limit = 0; // keep a copy of the trace up to this size (Trace)
};

class RunOutputs {
public:
    // Opens every output asked for; throws FileError, before anything runs.
    // What the run draws into is made by begin().
    RunOutputs(const RunOutputPaths& paths, std::int32_t width, std::int32_t height);

    // Makes the drawing and starts the trace of a run of s, which the trace
    // then samples; with `trace_bytes`, the trace is those bytes instead
    // (another run's trace that this one shares), which must outlive
    // write_all().
    void begin(const SystemState& s, const TraceBytes* trace_bytes = nullptr);

    DrawSurface& surface() { return *fan_out_; }
    Trace* trace() { return trace_.get(); }
    // The ends of the lines drawn, when bounds were asked for and any line was.
    std::optional<BoundsSurface::Box> box() const
    {
        return bounds_ ? bounds_->box() : std::nullopt;
    }

    // Writes the outputs in turn (log, trace, SVG, PNG). One that fails is
    // named on standard error and the others are still written; a stop
    // signal that comes while writing (InterruptCatcher::count() above
    // `stops_seen`) is honoured between outputs: the rest is left unwritten
    // and their names go to `not_written`. Returns false when an output
    // failed. Outputs never written (a run refused, say) leave no trace
    // when this object goes.
    bool write_all(int stops_seen, std::vector<std::string>& not_written);

    // The copy of the trace this run sampled, when one was asked for and
    // fitted its limit (Trace::take_copy).
    std::optional<TraceBytes> take_trace_copy();

private:
    RunOutputPaths paths_;
    std::int32_t width_, height_;
    std::unique_ptr<OutputFile> log_file_, png_file_, svg_file_, trace_file_;
    std::optional<Raster> raster_;
    std::optional<NullSurface> none_;
    std::unique_ptr<BoundsSurface> bounds_;
    std::unique_ptr<DrawLog> log_;
    std::unique_ptr<SvgTrails> svg_;
    std::unique_ptr<SurfaceFanOut> fan_out_;
    std::unique_ptr<Trace> trace_;
    const TraceBytes* trace_bytes_ = nullptr;
};

} // namespace vx::cli
