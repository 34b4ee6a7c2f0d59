#include "cli/run_command.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

#include "cli/energy.h"
#include "cli/outputs.h"
#include "cli/progress.h"
#include "cli/usage.h"
#include "cli/views.h"
#include "sim/fp.h"
#include "sim/run.h"

namespace vx::cli {

namespace {

struct Size {
    std::int32_t w = 800, h = 600;
};

// "WxH" with both sides from 1 to 16384.
std::optional<Size> parse_size(const std::string& text)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos)
        return std::nullopt;
    const auto side = [](const std::string& t) -> std::int32_t {
        if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        const int v = std::stoi(t);
        return v >= 1 && v <= 16384 ? v : 0;
    };
    Size s{side(text.substr(0, x)), side(text.substr(x + 1))};
    if (!s.w || !s.h)
        return std::nullopt;
    return s;
}

SystemState load_system(const std::string& file)
{
    SystemState s;
    set_defaults(s);
    if (!file.empty())
        read_input(file, s);
    return s;
}

void print_state(const SystemState& s)
{
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        std::printf("body %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", i, b.active ? 1 : 0,
                    b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z);
    }
}

struct RunEnd {
    int status;
    bool refused; // the run never started: nothing was drawn
};

// Runs to the end, a fault or a stop signal and reports how it ended on
// standard error.
RunEnd run(SystemState& s, RunOutputs& out, ViewDraw* draw, std::int32_t threads)
{
    CliObserver observer(out.trace());
    const StepOptions options{threads, StepKernel::pipelined};
    std::string fault;
    RunResult result;
    try {
        if (draw)
            result = draw->draw(s, out.surface(), observer, options);
        else
            result = run_simulation(s, out.surface(), &observer, options);
    } catch (const RunRefused& e) {
        observer.clear_line();
        std::cerr << "vexorbia-cli: " << e.what() << '\n';
        return {run_failed, true};
    } catch (const FloatingPointError& e) {
        fault = e.what();
    } catch (const OutOfMemoryError& e) {
        fault = e.what();
    }
    observer.clear_line();
    int status = ok;
    if (!fault.empty()) {
        std::cerr << fault << '\n';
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
    return {status, false};
}

} // namespace

int run_command(const RunOptions& o)
{
    if (!o.views.empty())
        return run_views(o);
    const std::optional<Size> size = parse_size(o.size);
    if (!size)
        return usage_error("--size takes WxH, each from 1 to 16384, not \"" + o.size + "\"");
    std::uint64_t every = 0;
    if (o.every) {
        const std::optional<std::uint64_t> k = parse_every(*o.every);
        if (!k)
            return usage_error(every_range_message);
        every = *k;
        if (o.trace.empty())
            return usage_error("--every needs --trace");
    }
    const std::string clash = clashing_paths(
        o.file, {{"--log", o.log}, {"--png", o.png}, {"--svg", o.svg}, {"--trace", o.trace}});
    if (!clash.empty())
        return usage_error(clash);

    SystemState s = load_system(o.file); // before anything is drawn
    if (o.draw)
        o.draw->apply(s);
    // From here on a first stop signal is honoured: the run stops and what
    // was drawn is written; a second ends the program at once.
    const InterruptCatcher catcher;
    RunOutputs out({o.log, o.png, o.svg, o.trace, every}, size->w, size->h, s);
    if (InterruptCatcher::interrupted()) {
        std::cerr << "vexorbia-cli: stopped before the run; nothing written\n";
        return InterruptCatcher::exit_code();
    }
    const std::optional<Invariants> before =
        o.energy ? std::optional<Invariants>(invariants(s, true)) : std::nullopt;
    const RunEnd end = run(s, out, o.draw, o.threads);
    if (end.refused)
        return end.status; // nothing was drawn: every output stays as it was

    const int stops = InterruptCatcher::count();
    const bool written = out.write_all(stops);
    if (InterruptCatcher::count() > stops)
        return written ? InterruptCatcher::exit_code() : file_error;
    if (o.state)
        print_state(s);
    if (before)
        print_energy(*before, invariants(s, false));
    return written ? end.status : file_error;
}

} // namespace vx::cli
