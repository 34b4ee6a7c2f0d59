#include "cli/run_command.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "cli/energy.h"
#include "cli/json_report.h"
#include "cli/overrides.h"
#include "cli/picture.h"
#include "cli/progress.h"
#include "cli/size.h"
#include "cli/summary.h"
#include "cli/trace.h"
#include "cli/usage.h"
#include "draw/draw_log.h"
#include "draw/raster.h"
#include "draw/svg_trails.h"
#include "io/atomic_file.h"
#include "io/png_file.h"
#include "io/system_file.h"
#include "sim/run.h"
#include "sim/surface_fan_out.h"

namespace vx::cli {

namespace {

SystemState load_system(const std::string& file)
{
    SystemState s;
    set_defaults(s);
    if (!file.empty())
        read_system_file(file, s);
    return s;
}

// Everything the run draws into or samples, opened before it starts so
// that a file that cannot be created fails before the run.
struct Outputs {
    Outputs(const RunOptions& o, Size size, const SystemState& s)
        : raster(size.w, size.h), bounds(size.w, size.h), before(invariants(s, true))
    {
        raster.set_body_inks(o.colors);
        std::vector<DrawSurface*> surfaces{&raster};
        if (o.json)
            surfaces.push_back(&bounds);
        if (!o.log.empty()) {
            std::ostream* out = &std::cout;
            if (o.log != "-") {
                log_file = std::make_unique<AtomicFile>(o.log, NewFileMode::readable);
                out = &log_file->stream();
            }
            log = std::make_unique<DrawLog>(size.w, size.h, *out);
            surfaces.push_back(log.get());
        }
        if (!o.svg.empty()) {
            svg = std::make_unique<SvgTrails>(size.w, size.h);
            surfaces.push_back(svg.get());
        }
        fan_out = std::make_unique<SurfaceFanOut>(surfaces);
        if (!o.trace.empty())
            trace = std::make_unique<Trace>(o.trace, s, o.every,
                                            o.trace_long ? TraceFormat::long_rows
                                                         : TraceFormat::wide);
    }

    // The log and the trace, which the run wrote as it went.
    void finish_streams()
    {
        if (log_file)
            log_file->commit();
        std::cout.flush();
        if (trace)
            trace->finish();
    }

    Raster raster;
    BoundsSurface bounds;
    std::unique_ptr<AtomicFile> log_file;
    std::unique_ptr<DrawLog> log;
    std::unique_ptr<SvgTrails> svg;
    std::unique_ptr<SurfaceFanOut> fan_out;
    std::unique_ptr<Trace> trace;
    Invariants before;
};

void print_state(const SystemState& s)
{
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        std::printf("body %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", i + 1, b.active ? 1 : 0,
                    b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z);
    }
}

struct RunEnd {
    int status;
    RunEnding ending;
};

// Runs to the end, a fault or Ctrl-C and reports how it ended on standard
// error.
RunEnd run(SystemState& s, Outputs& out)
{
    CliObserver observer(out.trace.get());
    RunEnding ending;
    {
        const InterruptCatcher catcher;
        ending = run_catching(s, *out.fan_out, &observer);
    }
    observer.clear_line();
    if (ending.refused()) {
        std::cerr << "vexorbia-cli: " << ending.fault << '\n';
        return {run_failed, ending};
    }
    int status = ok;
    if (!ending.fault.empty()) {
        std::cerr << ending.fault << '\n';
        status = run_failed;
    }
    if (InterruptCatcher::interrupted()) {
        std::cerr << "vexorbia-cli: stopped; writing what was drawn\n";
        status = interrupted;
    }
    return {status, ending};
}

// What the run drew and what was asked about the state it left.
void write_outputs(const RunOptions& o, const Size& size, Outputs& out, const SystemState& s)
{
    out.finish_streams();
    if (!o.png.empty())
        write_png(out.raster, o.png, picture_texts(o.file, size, s),
                  o.colors ? ink_palette() : std::vector<Rgb>{});
    if (out.svg)
        write_file_atomically(o.svg, out.svg->svg(o.colors), NewFileMode::readable);
    if (o.state)
        print_state(s);
    if (o.energy)
        print_energy(out.before, invariants(s, false), std::cout, std::cerr);
}

bool asks_for_output(const RunOptions& o)
{
    return !o.log.empty() || !o.png.empty() || !o.svg.empty() || !o.trace.empty() || o.state ||
           o.energy || o.json;
}

// The summary and the JSON report, after everything else.
void report(const RunOptions& o, const Size& size, const Outputs& out, const SystemState& s,
            const RunEnding& ending)
{
    const RunSummary summary = summarize(s, out.before, ending);
    if (o.summary || !asks_for_output(o))
        print_summary(summary, std::cout);
    if (o.json)
        print_json({o.file, size.w, size.h, o.sets}, s, out.before, summary, out.bounds.box(),
                   std::cout);
}

} // namespace

int run_command(const RunOptions& o)
{
    const std::optional<Size> size = parse_size(o.size); // checked on the command line
    SystemState s = load_system(o.file); // before anything is drawn
    apply_overrides(s, o.sets);
    Outputs out(o, *size, s);
    const RunEnd end = run(s, out);
    if (end.ending.refused())
        out.finish_streams(); // the log and the trace as they stood at the start
    else
        write_outputs(o, *size, out, s);
    report(o, *size, out, s, end.ending);
    return end.status;
}

} // namespace vx::cli
