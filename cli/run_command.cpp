// SPDX-License-Identifier: MIT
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
#include "cli/plot.h"
#include "cli/progress.h"
#include "cli/run_extras.h"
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
    RunResult result;
};

// The command line's observer, with the extra outputs sampled after each step.
class ExtrasObserver : public RunObserver {
public:
    ExtrasObserver(CliObserver& inner, RunExtras& extras) : inner_(inner), extras_(extras) {}
    bool keep_going(const RunProgress& p) override
    {
        extras_.after_step(p);
        return inner_.keep_going(p);
    }
    void step_cut_short(const RunProgress& p, std::int32_t body) override
    {
        inner_.step_cut_short(p, body);
    }
    const std::atomic<bool>* stop_flag() const override { return inner_.stop_flag(); }

private:
    CliObserver& inner_;
    RunExtras& extras_;
};

// Runs to the end, a fault or a stop signal and reports how it ended on
// standard error; with `from`, continues that clock.
RunEnd run_once(SystemState& s, RunOutputs& out, RunExtras& extras, DrawSurface& surface,
                ViewDraw* draw, std::int32_t threads, const RunClock* from)
{
    CliObserver cli_observer(out.trace());
    ExtrasObserver observer(cli_observer, extras);
    const StepOptions options{threads, StepKernel::pipelined};
    RunResult result;
    RunEnding ending = run_catching([&] {
        result = draw   ? draw->draw(s, surface, observer, options)
                 : from ? continue_simulation(s, surface, *from, &observer, options)
                        : run_simulation(s, surface, &observer, options);
        return result;
    });
    const CliObserver& observer_seen = cli_observer;
    ending.no_step = !ending.fault.empty() && !ending.refused() && !observer_seen.reached_steps();
    cli_observer.clear_line();
    if (ending.refused()) {
        std::cerr << "vexorbia-cli: " << ending.fault << '\n';
        return {run_failed, ending, result};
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
    return {status, ending, result};
}

bool asks_for_output(const RunOptions& o)
{
    return !o.log.empty() || !o.png.empty() || !o.svg.empty() || !o.trace.empty() || o.state ||
           o.energy || o.json || !o.energy_trace.empty() || !o.plot.empty() ||
           !o.save_state.empty() || !o.save_system.empty();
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
    const RunSummary summary =
        after ? summarize(s, before, *after, ending, InterruptCatcher::stop_flag())
              : summarize(s, before, ending);
    if (o.summary || !asks_for_output(o))
        print_summary(summary, std::cout);
    if (o.json)
        print_json({o.file, size.w, size.h, o.sets, o.system_sha256, o.arguments}, s, before, after,
                   summary, out.box(), std::cout);
}

// The usage message when a report would share standard output with an
// output on "-": the JSON report with any, the text reports with a picture
// or a trace (a drawing log and the text reports may follow each other).
// Two outputs on "-" are clashing_paths' to name.
std::string standard_output_clash(const RunOptions& o)
{
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--log", &o.log},
        {"--png", &o.png},
        {"--svg", &o.svg},
        {"--trace", &o.trace},
        {"--energy-trace", &o.energy_trace},
        {"--save-state", &o.save_state},
        {"--save-system", &o.save_system}};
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

// What is wrong with the options of continuing, the energy plot and the
// frames, as a usage error; Exit::ok when nothing is.
int check_extra_options(const RunOptions& o)
{
    if (!o.from_state.empty() && !o.file.empty())
        return usage_error("--from-state takes no FILE: the state file holds the system");
    if (!o.plot.empty() && (o.plot == "-" || !plot_path_known(o.plot)))
        return usage_error("--plot needs a path ending in .svg or .png");
    if (o.frames == 0)
        return ok;
    if (o.png.empty() && o.svg.empty())
        return usage_error("--frames needs --png or --svg, the pictures it numbers");
    for (const auto& [option, path] : {std::pair{"--png", &o.png}, std::pair{"--svg", &o.svg}})
        if (!path->empty() && path->find("%d") == std::string::npos)
            return usage_error(std::string(option) +
                               " needs %d in its path with --frames, for the frame's number "
                               "from 1");
    if (o.frames > 100000)
        return usage_error("--frames takes a whole number from 1 to 100000");
    return ok;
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

SavedState load_state(const RunOptions& o)
{
    SavedState saved = read_state_file(o.from_state);
    apply_overrides(saved.system, o.sets);
    return saved;
}

int check_run_options(const RunOptions& o)
{
    if (!parse_size(o.size))
        return usage_error("--size " + size_error(o.size));
    if (o.every) {
        if (!parse_every(*o.every))
            return usage_error(every_range_message);
        // The message of old, though --energy-trace and --plot take --every too.
        if (o.trace.empty() && o.energy_trace.empty() && o.plot.empty())
            return usage_error("--every requires --trace");
    }
    if (const int extras = check_extra_options(o); extras != ok)
        return extras;
    const std::string clash = clashing_paths(o.from_state.empty() ? o.file : o.from_state,
                                             {{"--log", o.log},
                                              {"--png", o.png},
                                              {"--svg", o.svg},
                                              {"--trace", o.trace},
                                              {"--energy-trace", o.energy_trace},
                                              {"--plot", o.plot},
                                              {"--save-state", o.save_state},
                                              {"--save-system", o.save_system}});
    if (!clash.empty())
        return usage_error(clash);
    return ok;
}

PreparedRun::PreparedRun(const RunOptions& o, const View& view, std::size_t trace_copy_limit)
    : o_(o)
{
    const Size size = *parse_size(o.size);
    const std::uint64_t every = o.every ? *parse_every(*o.every) : 0;
    // With --frames, the picture paths number the frames instead.
    const bool frames = o.frames > 0;
    out_ = std::make_unique<RunOutputs>(
        RunOutputPaths{o.log, frames ? "" : o.png, frames ? "" : o.svg, o.trace, every,
                       o.trace_long ? TraceFormat::long_rows : TraceFormat::wide, o.colors, o.json,
                       picture_texts(size.w, size.h, view), trace_copy_limit},
        size.w, size.h);
    extras_ = std::make_unique<RunExtras>(
        ExtraPaths{o.energy_trace, o.plot, o.save_state, o.save_system, every, o.frames,
                   frames ? o.png : "", frames ? o.svg : "", o.colors,
                   picture_texts(size.w, size.h, view)},
        size.w, size.h);
}

PreparedRun::~PreparedRun() = default;

int PreparedRun::run(SystemState& s, ViewDraw* draw, const TraceBytes* trace_bytes,
                     const RunClock* from)
{
    const RunOptions& o = o_;
    RunOutputs& out = *out_;
    out.begin(s, trace_bytes);
    DrawSurface& surface = extras_->begin(s, out.surface(), from);
    // The passes over every pair of bodies end at a stop, as the run does.
    const std::atomic<bool>* stop = InterruptCatcher::stop_flag();
    const Invariants before =
        needs_invariants(o) ? invariants(s, true, stop, "energy at the start") : Invariants{};
    const RunEnd end = run_once(s, out, *extras_, surface, draw, o.threads, from);
    const Size size = *parse_size(o.size);
    if (end.ending.refused()) {
        report(o, size, out, s, before, nullptr, end.ending);
        return end.status; // nothing was drawn: every output stays as it was
    }

    const int stops = InterruptCatcher::count();
    std::vector<std::string> left;
    // The state is the run's only between two whole steps.
    const bool whole = end.ending.fault.empty() && !end.result.stopped_inside_step;
    const bool outputs_written = out.write_all(stops, left);
    const bool written = extras_->write_all(s, end.result, whole, stops, left) && outputs_written;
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
    const Invariants after =
        after_known ? invariants(s, false, stop, "energy at the end") : Invariants{};
    if (o.energy)
        print_energy(before, after_known ? &after : nullptr, std::cout, std::cerr);
    report(o, size, out, s, before, after_known ? &after : nullptr, end.ending);
    // The trace's sidecar, once the trace is whole and the system's SHA-256
    // known (a run of one view; not after a stop).
    if (const std::string meta = trace_sidecar(o);
        !meta.empty() && written && !o.system_sha256.empty() && !InterruptCatcher::interrupted())
        write_file_atomically(
            meta,
            run_meta_json({program_version,
                           o.file.empty()  ? "built-in"
                           : o.file == "-" ? standard_input
                                           : o.file,
                           o.system_sha256, o.sets,
                           std::to_string(size.w) + "x" + std::to_string(size.h), o.arguments}),
            NewFileMode::readable);
    // A stop after the run, during the passes, is still a stop.
    return combined_exit({written ? ok : file_error, stop_status(), end.status});
}

std::optional<TraceBytes> PreparedRun::take_trace_copy() { return out_->take_trace_copy(); }

int run_command(const RunOptions& given)
{
    if (const std::string clash = standard_output_clash(given); !clash.empty())
        return usage_error(clash);
    if (!given.views.empty() && !given.from_state.empty())
        return usage_error("--from-state takes no --view: a continued run keeps its view");
    const bool extras = given.frames > 0 || !given.energy_trace.empty() || !given.plot.empty() ||
                        !given.save_state.empty() || !given.save_system.empty();
    if (given.views.size() > 1 && extras)
        return usage_error(
            "--frames, --energy-trace, --plot, --save-state and --save-system "
            "take at most one --view");
    // With these outputs one view is a run under that view, its paths as given.
    const std::optional<ViewArg> one_view =
        extras && given.views.size() == 1 ? parse_view(given.views[0]) : std::nullopt;
    RunOptions o = given;
    if (one_view)
        o.views.clear();
    if (!o.views.empty())
        return run_views(o);
    if (const int usage = check_run_options(o); usage != ok)
        return usage;
    RunOptions with = o; // and the system's SHA-256 for the JSON and the sidecar
    const std::string meta = trace_sidecar(o);
    std::optional<SavedState> saved;
    if (!o.from_state.empty())
        saved = load_state(o);
    SystemState s = saved ? std::move(saved->system) // before anything is drawn
                          : load_system(o, o.json || !meta.empty() ? &with.system_sha256 : nullptr);
    if (one_view) {
        s.ox = one_view->ox;
        s.oy = one_view->oy;
        s.oz = one_view->oz;
        s.xs = one_view->xs.value_or(s.xs);
        s.ys = one_view->ys.value_or(s.ys);
    }
    // From here on a first stop signal is honoured: the run stops and what
    // was drawn is written; a second ends the program at once.
    const InterruptCatcher catcher;
    PreparedRun run(with, view_of(s));
    if (InterruptCatcher::interrupted()) {
        std::cerr << "vexorbia-cli: stopped before the run; nothing written\n";
        return InterruptCatcher::exit_code();
    }
    return run.run(s, nullptr, nullptr, saved ? &saved->clock : nullptr);
}

} // namespace vx::cli
