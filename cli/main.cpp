// vexorbia-cli: runs a system without a window and writes the picture (PNG
// or SVG), the drawing log, the final state, a trace and an energy check.
// Exit codes: 0 done, 1 the run faulted or was refused, 2 usage, 3 a file
// could not be read or written, 130 stopped by Ctrl-C.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/bench_command.h"
#include "cli/diagnostics.h"
#include "io/png_file.h"
#include "io/system_file.h"
#include "sim/fp.h"
#include "sim/run.h"
#include "sim/surface_fan_out.h"
#include "draw/draw_log.h"
#include "draw/svg_trails.h"
#include "draw/raster.h"

namespace {

using namespace vx;

enum Exit { ok = 0, run_failed = 1, usage = 2, file_error = 3, interrupted = 130 };

int usage_error(const std::string& message)
{
    std::cerr << "vexorbia-cli: " << message << '\n'
              << "Usage: vexorbia-cli run [FILE] [--size WxH] [--log PATH] [--state] "
                 "[--png PATH] [--svg PATH] [--trace PATH.csv [--every K]] [--energy]\n"
                 "       vexorbia-cli show FILE\n"
                 "       vexorbia-cli new PATH\n"
                 "       vexorbia-cli --help\n";
    return usage;
}

std::atomic<bool> g_interrupted{false};
extern "C" void on_sigint(int) { g_interrupted = true; }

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

// Progress on a terminal once the run has taken a second, and Ctrl-C; the
// trace rides along, since it samples after steps too.
class CliObserver : public RunObserver {
public:
    CliObserver(Trace* trace) : trace_(trace), tty_(isatty(STDERR_FILENO) == 1) {}
    ~CliObserver() override { clear_line(); }

    bool keep_going(const RunProgress& p) override
    {
        if (trace_)
            trace_->after_step(p.steps_done);
        if ((p.steps_done & 255) != 0)
            return !g_interrupted;
        if (tty_) {
            const auto now = std::chrono::steady_clock::now();
            if (now - start_ >= std::chrono::seconds(1) && now - shown_ >= std::chrono::milliseconds(100)) {
                shown_ = now;
                const double f = p.fraction();
                const double spent = std::chrono::duration<double>(now - start_).count();
                std::fprintf(stderr, "\rrunning: %5.1f%% of the simulated time, %llu steps",
                             100 * f, static_cast<unsigned long long>(p.steps_done));
                if (f > 0)
                    std::fprintf(stderr, ", about %.0f s left\033[K", spent * (1 - f) / f);
                std::fflush(stderr);
                dirty_ = true;
            }
        }
        return !g_interrupted;
    }

    // Ctrl-C takes effect before the next body, even inside a long step.
    const std::atomic<bool>* stop_flag() const override { return &g_interrupted; }

    void clear_line()
    {
        if (dirty_)
            std::fputs("\r\033[K", stderr);
        dirty_ = false;
    }

private:
    Trace* trace_;
    bool tty_;
    bool dirty_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_{};
};

struct RunOptions {
    std::string file;
    std::string size = "800x600";
    std::string log, png, svg, trace;
    std::uint64_t every = 0;
    std::int32_t threads = 0; // 0: chosen from the body count
    bool state = false;
    bool energy = false;
};

void print_state(const SystemState& s)
{
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        std::printf("body %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", i, b.active ? 1 : 0,
                    b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z);
    }
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        throw FileFailure(path + ": cannot write the file");
}

int run_command(const RunOptions& o)
{
    const std::optional<Size> size = parse_size(o.size);
    if (!size)
        return usage_error("--size takes WxH, each from 1 to 16384, not \"" + o.size + "\"");
    if (o.every && o.trace.empty())
        return usage_error("--every needs --trace");

    SystemState s;
    set_defaults(s);
    if (!o.file.empty())
        read_system_file(o.file, s); // before anything is drawn

    Raster raster(size->w, size->h);
    std::vector<DrawSurface*> surfaces{&raster};

    std::ofstream log_file;
    std::unique_ptr<DrawLog> log;
    if (!o.log.empty()) {
        std::ostream* out = &std::cout;
        if (o.log != "-") {
            log_file.open(o.log, std::ios::binary);
            if (!log_file)
                throw FileFailure(o.log + ": cannot create the file");
            out = &log_file;
        }
        log = std::make_unique<DrawLog>(size->w, size->h, *out);
        surfaces.push_back(log.get());
    }
    std::unique_ptr<SvgTrails> svg;
    if (!o.svg.empty()) {
        svg = std::make_unique<SvgTrails>(size->w, size->h);
        surfaces.push_back(svg.get());
    }
    SurfaceFanOut surface(surfaces);

    std::unique_ptr<Trace> trace;
    if (!o.trace.empty())
        trace = std::make_unique<Trace>(o.trace, s, o.every);
    std::optional<Invariants> before;
    if (o.energy)
        before = invariants(s, true);

    CliObserver observer(trace.get());
    const auto previous = std::signal(SIGINT, on_sigint);
    int status = ok;
    std::string fault;
    try {
        run_simulation(s, surface, &observer, {o.threads, StepKernel::pipelined});
    } catch (const RunRefused& e) {
        observer.clear_line();
        std::cerr << "vexorbia-cli: " << e.what() << '\n';
        std::signal(SIGINT, previous);
        return run_failed;
    } catch (const FloatingPointError& e) {
        fault = e.what();
        status = run_failed;
    } catch (const OutOfMemoryError& e) {
        fault = e.what();
        status = run_failed;
    }
    std::signal(SIGINT, previous);
    observer.clear_line();
    if (!fault.empty())
        std::cerr << fault << '\n';
    if (g_interrupted) {
        std::cerr << "vexorbia-cli: stopped; writing what was drawn\n";
        status = interrupted;
    }

    if (log_file.is_open()) {
        log_file.close();
        if (!log_file)
            throw FileFailure(o.log + ": cannot write the file");
    }
    std::cout.flush();
    if (trace)
        trace->finish();
    if (!o.png.empty()) {
        try {
            write_png(raster, o.png);
        } catch (const std::runtime_error& e) {
            throw FileFailure(e.what());
        }
    }
    if (svg)
        write_text(o.svg, svg->svg());
    if (o.state)
        print_state(s);
    if (before)
        print_energy(*before, invariants(s, false));
    return status;
}

int show_command(const std::string& file)
{
    SystemState s;
    read_system_file(file, s);
    std::printf("body_count %d\n", s.body_count);
    std::printf("dt %.17g\nsteps %.17g\nxs %.17g\nys %.17g\n", s.dt, s.steps, s.xs, s.ys);
    std::printf("ox %d\noy %d\noz %d\n", s.ox, s.oy, s.oz);
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        std::printf("body %d mass %.17g pos0 %.17g %.17g %.17g vel0 %.17g %.17g %.17g active %d\n",
                    i, b.mass, b.pos0.x, b.pos0.y, b.pos0.z, b.vel0.x, b.vel0.y, b.vel0.z,
                    b.active ? 1 : 0);
    }
    return ok;
}

int new_command(const std::string& path)
{
    SystemState s;
    set_defaults(s);
    write_system_file(path, s);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Vexorbia: runs a system of bodies under their mutual gravitation and draws "
                 "their trails, without a window."};
    app.require_subcommand(1);

    RunOptions ro;
    CLI::App* run = app.add_subcommand("run", "Run a system file (or the built-in system) and write "
                                              "what it drew");
    run->add_option("FILE", ro.file, "System file (.ssf); without it the built-in two-body system");
    run->add_option("--size", ro.size, "Drawing area in pixels, WxH")->default_str("800x600");
    run->add_option("--log", ro.log, "Drawing log, one line per operation (\"clear W H\", "
                                     "\"move X Y\", \"line X Y\"); - for standard output");
    run->add_flag("--state", ro.state, "After the run print each body: body I ACTIVE X Y Z VX VY VZ");
    run->add_option("--png", ro.png, "Write the picture as PNG");
    run->add_option("--svg", ro.svg, "Write the trails as SVG, one polyline per unbroken piece");
    run->add_option("--trace", ro.trace, "Write time, positions and velocities every K-th step as CSV");
    run->add_option("--every", ro.every, "Trace every K-th step (default: about 10000 rows)")
        ->check(CLI::PositiveNumber);
    run->add_flag("--energy", ro.energy, "Print total energy and momentum at the start and the end "
                                         "and their drift (plain double, beside the exact run)");
    run->add_option("--threads", ro.threads, "Threads for the step (default: chosen from the "
                                             "number of bodies; the results are the same)")
        ->check(CLI::Range(1, 256));
    run->footer("A run that faults prints the fault on standard error, writes what was drawn and "
                "exits 1.\nUsage errors exit 2; files that cannot be read or written exit 3.");

    std::string show_file;
    CLI::App* show = app.add_subcommand("show", "Print what a system file holds, one field a line");
    show->add_option("FILE", show_file, "System file")->required();

    std::string new_path;
    CLI::App* make = app.add_subcommand("new", "Write the built-in system as a system file");
    make->add_option("PATH", new_path, "Where to write it")->required();

    CLI::App* bench = app.add_subcommand("bench", "Print the speed of the step on this machine");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }

    try {
        if (*run)
            return run_command(ro);
        if (*show)
            return show_command(show_file);
        if (*bench)
            return bench_command();
        return new_command(new_path);
    } catch (const SystemFileError& e) {
        std::cerr << "vexorbia-cli: " << e.what() << '\n';
        return file_error;
    } catch (const FileFailure& e) {
        std::cerr << "vexorbia-cli: " << e.what() << '\n';
        return file_error;
    } catch (const OutOfMemoryError& e) {
        std::cerr << "vexorbia-cli: " << (*show ? show_file : ro.file) << ": " << e.what() << '\n';
        return file_error;
    } catch (const std::exception& e) {
        std::cerr << "vexorbia-cli: " << e.what() << '\n';
        return run_failed;
    }
}
