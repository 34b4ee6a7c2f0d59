#include "cli/run_command.h"

#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/energy.h"
#include "cli/exit_status.h"
#include "cli/json_report.h"
#include "cli/outputs.h"
#include "cli/overrides.h"
#include "cli/progress.h"
#include "cli/sha256.h"
#include "cli/size.h"
#include "cli/summary.h"
#include "cli/sweep_meta.h"
#include "cli/usage.h"
#include "cli/views.h"
#include "io/atomic_file.h"
#include "io/picture.h"
#include "io/system_file.h"
#include "sim/run.h"
#include "vexorbia_version.h"

namespace vx::cli {

namespace {

void print_state(const SystemState& s)
{
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        print_to(std::cout, "body %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", i + 1,
                 b.active ? 1 : 0, b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z);
    }
}

struct RunEnd {
    int status;
    RunEnding ending;
};

// Runs to the end, a fault or a stop signal and reports how it ended on
// standard error.
RunEnd run_once(SystemState& s, RunOutputs& out, ViewDraw* draw, std::int32_t threads)
{
    CliObserver observer(out.trace());
    const StepOptions options{threads, StepKernel::pipelined};
    RunResult result;
    RunEnding ending = run_catching([&] {
        result = draw ? draw->draw(s, out.surface(), observer, options)
                      : run_simulation(s, out.surface(), &observer, options);
        return result;
    });
    ending.no_step = !ending.fault.empty() && !ending.refused() && !observer.reached_steps();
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
    if (InterruptCatcher::interrupted() && result.stopped_inside_step) {
        std::cerr << "vexorbia-cli: stopped inside step " << result.steps + 1 << ", after "
                  << result.bodies_moved << " of its bodies had moved (they keep their new "
                  << "state, the others that of step " << result.steps
                  << "); writing what was drawn\n";
        status = InterruptCatcher::exit_code();
    } else if (InterruptCatcher::interrupted()) {
        std::cerr << "vexorbia-cli: stopped; writing what was drawn\n";
        status = InterruptCatcher::exit_code();
    }
    return {status, ending};
}

bool asks_for_output(const RunOptions& o)
{
    return !o.log.empty() || !o.png.empty() || !o.svg.empty() || !o.trace.empty() || o.state ||
           o.energy || o.json;
}

// Whether the energy and momentum at the start and the end are needed:
// they cost a pass over every pair of bodies each.
bool needs_invariants(const RunOptions& o)
{
    return o.energy || o.summary || o.json || !asks_for_output(o);
}

// The summary and the JSON report, after everything else; `after` is null
// for a refused run and one that faulted before its first step.
void report(const RunOptions& o, const Size& size, const RunOutputs& out, const SystemState& s,
            const Invariants& before, const Invariants* after, const RunEnding& ending)
{
    if (!(o.summary || o.json || !asks_for_output(o)))
        return;
    const RunSummary summary = after ? summarize(s, before, *after, ending,
                                                 InterruptCatcher::stop_flag())
                                     : summarize(s, before, ending);
    if (o.summary || !asks_for_output(o))
        print_summary(summary, std::cout);
    if (o.json)
        print_json({o.file, size.w, size.h, o.sets, o.system_sha256, o.arguments}, s, before, after, summary, out.box(),
                   std::cout);
}

// The usage message when a report would share standard output with an
// output on "-": the JSON report with any, the text reports with a picture
// or a trace (a drawing log and the text reports may follow each other).
// Two outputs on "-" are clashing_paths' to name.
std::string standard_output_clash(const RunOptions& o)
{
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--log", &o.log}, {"--png", &o.png}, {"--svg", &o.svg}, {"--trace", &o.trace}};
    const std::pair<const char*, bool> reports[] = {
        {"--state", o.state}, {"--summary", o.summary}, {"--energy", o.energy}};
    for (const auto& [option, path] : outputs) {
        if (*path != "-")
            continue;
        if (o.json)
            return std::string("--json and ") + option + " - both write to standard output";
        if (path == &o.log)
            continue;
        for (const auto& [report, asked] : reports)
            if (asked)
                return std::string(option) + " - and " + report + " both write to standard output";
    }
    return {};
}

} // namespace

namespace {

// Where the trace's sidecar goes: --meta, else beside a trace file; none
// for a trace on standard output without --meta, nor without a trace.
std::string trace_sidecar(const RunOptions& o)
{
    if (o.trace.empty())
        return "";
    return !o.meta.empty() ? o.meta : o.trace == "-" ? "" : sidecar_path(o.trace);
}

} // namespace

SystemState load_system(const RunOptions& o, std::string* sha256)
{
    SystemState s;
    set_defaults(s);
    if (sha256) {
        const std::string bytes = o.file.empty() ? system_file_text(s) : system_bytes(o.file);
        *sha256 = sha256_hex(bytes);
        if (!o.file.empty())
            s = parse_system_file(bytes, o.file == "-" ? standard_input : o.file);
    } else if (!o.file.empty()) {
        read_input(o.file, s);
    }
    apply_overrides(s, o.sets);
    return s;
}

int check_run_options(const RunOptions& o)
{
    if (!parse_size(o.size))
        return usage_error("--size " + size_error(o.size));
    if (o.every) {
        if (!parse_every(*o.every))
            return usage_error(every_range_message);
        if (o.trace.empty())
            return usage_error("--every needs --trace");
    }
    const std::string clash = clashing_paths(
        o.file, {{"--log", o.log}, {"--png", o.png}, {"--svg", o.svg}, {"--trace", o.trace}});
    if (!clash.empty())
        return usage_error(clash);
    return ok;
}

PreparedRun::PreparedRun(const RunOptions& o, const View& view, std::size_t trace_copy_limit)
    : o_(o)
{
    const Size size = *parse_size(o.size);
    out_ = std::make_unique<RunOutputs>(
        RunOutputPaths{o.log, o.png, o.svg, o.trace, o.every ? *parse_every(*o.every) : 0,
                       o.trace_long ? TraceFormat::long_rows : TraceFormat::wide, o.colors,
                       o.json, picture_texts(size.w, size.h, view), trace_copy_limit},
        size.w, size.h);
}

PreparedRun::~PreparedRun() = default;

int PreparedRun::run(SystemState& s, ViewDraw* draw, const TraceBytes* trace_bytes)
{
    const RunOptions& o = o_;
    RunOutputs& out = *out_;
    out.begin(s, trace_bytes);
    // The passes over every pair of bodies end at a stop, as the run does.
    const std::atomic<bool>* stop = InterruptCatcher::stop_flag();
    const Invariants before = needs_invariants(o)
                                   ? invariants(s, true, stop, "energy at the start")
                                   : Invariants{};
    const RunEnd end = run_once(s, out, draw, o.threads);
    const Size size = *parse_size(o.size);
    if (end.ending.refused()) {
        report(o, size, out, s, before, nullptr, end.ending);
        return end.status; // nothing was drawn: every output stays as it was
    }

    const int stops = InterruptCatcher::count();
    std::vector<std::string> left;
    const bool written = out.write_all(stops, left);
    if (InterruptCatcher::count() > stops) {
        // The reports come after the outputs: a stop among these leaves them too.
        const std::pair<const char*, bool> reports[] = {
            {"the state", o.state},
            {"the energy report", o.energy},
            {"the summary", o.summary || !asks_for_output(o)},
            {"the JSON report", o.json}};
        for (const auto& [name, asked] : reports)
            if (asked)
                left.push_back(name);
        if (!left.empty())
            std::cerr << "vexorbia-cli: stopped; " << listed(left) << " not written\n";
        return combined_exit({written ? ok : file_error, stop_status(), end.status});
    }
    if (o.state)
        print_state(s);
    // Without a step the bodies are not even at their input: no figure of
    // the end is computed.
    const bool after_known = !end.ending.no_step && needs_invariants(o);
    const Invariants after = after_known ? invariants(s, false, stop, "energy at the end")
                                         : Invariants{};
    if (o.energy)
        print_energy(before, after_known ? &after : nullptr, std::cout, std::cerr);
    report(o, size, out, s, before, after_known ? &after : nullptr, end.ending);
    // The trace's sidecar, once the trace is whole and the system's SHA-256
    // known (a run of one view; not after a stop).
    if (const std::string meta = trace_sidecar(o);
        !meta.empty() && written && !o.system_sha256.empty() && !InterruptCatcher::interrupted())
        write_file_atomically(meta,
                              run_meta_json({program_version,
                                             o.file.empty()  ? "built-in"
                                             : o.file == "-" ? standard_input
                                                             : o.file,
                                             o.system_sha256, o.sets,
                                             std::to_string(size.w) + "x" + std::to_string(size.h),
                                             o.arguments}),
                              NewFileMode::readable);
    // A stop after the run, during the passes, is still a stop.
    return combined_exit({written ? ok : file_error, stop_status(), end.status});
}

std::optional<TraceBytes> PreparedRun::take_trace_copy() { return out_->take_trace_copy(); }

int run_command(const RunOptions& o)
{
    if (const std::string clash = standard_output_clash(o); !clash.empty())
        return usage_error(clash);
    if (!o.views.empty())
        return run_views(o);
    if (const int usage = check_run_options(o); usage != ok)
        return usage;
    RunOptions with = o; // and the system's SHA-256 for the JSON and the sidecar
    const std::string meta = trace_sidecar(o);
    SystemState s = load_system(o, o.json || !meta.empty() ? &with.system_sha256 : nullptr);
    // From here on a first stop signal is honoured: the run stops and what
    // was drawn is written; a second ends the program at once.
    const InterruptCatcher catcher;
    PreparedRun run(with, view_of(s));
    if (InterruptCatcher::interrupted()) {
        std::cerr << "vexorbia-cli: stopped before the run; nothing written\n";
        return InterruptCatcher::exit_code();
    }
    return run.run(s);
}

} // namespace vx::cli
