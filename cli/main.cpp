// SPDX-License-Identifier: MIT
// vexorbia-cli: runs a system without a window and writes the picture (PNG
// or SVG), the drawing log, the final state, a trace and an energy check.
// This file sets up the command line and dispatches to the subcommands;
// exit codes are in cli/usage.h.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "cli/bench_command.h"
#include "cli/exit_status.h"
#include "cli/file_commands.h"
#include "cli/outputs.h"
#include "cli/overrides.h"
#include "cli/progress.h"
#include "cli/run_command.h"
#include "cli/run_extras_options.h"
#include "cli/size.h"
#include "cli/sweep_command.h"
#include "cli/usage.h"
#include "io/file_error.h"
#include "io/output_file.h"
#include "io/system_file.h"
#include "sim/body.h"
#include "text/chars.h"
#include "vexorbia_version.h"

namespace {

using namespace vx;
using namespace vx::cli;

// CLI11's checks without their notes in the help, which shows the type.
CLI::Validator quiet(CLI::Validator v) { return v.description(""); }

// The options are bound to fields of ro by reference (a lambda does the same for --trace-format),
// so parsing writes straight into it and ro has to outlive app.parse(). The returned pointer is
// what main() tests to see whether this subcommand was chosen; app keeps the ownership.
CLI::App* add_run(CLI::App& app, RunOptions& ro)
{
    CLI::App* run = app.add_subcommand("run",
                                       "Run a system file (or the built-in system) and write "
                                       "what it drew");
    run->add_option("FILE", ro.file,
                    "System file (.ssf), - for standard input; without it the "
                    "built-in two-body system")
        ->type_name("PATH");
    // CLI11 takes an empty string from size_error as acceptance and any other text as the error.
    // default_str changes only what the help shows: without --size the value used is the one
    // ro.size already holds.
    run->add_option("--size", ro.size, "Drawing area in pixels")
        ->type_name("WxH")
        ->check(CLI::Validator(size_error, ""))
        ->default_str("800x600");
    run->add_option("--log", ro.log,
                    "Drawing log, one line per operation (\"clear W H\", "
                    "\"move X Y\", \"line X Y\"); - for standard output")
        ->type_name("PATH");
    run->add_flag("--colors", ro.colors,
                  "Draw each body's trail in its own colour in the PNG "
                  "and the SVG (a fixed palette of ten); black without it");
    run->add_flag("--state", ro.state,
                  "After the run print each body: body N ACTIVE X Y Z VX VY VZ "
                  "(N from 1; m, m/s)");
    run->add_option("--png", ro.png,
                    "Write the picture as PNG (grey, or paletted with "
                    "--colors), with the program, version and view as text")
        ->type_name("PATH");
    run->add_option("--svg", ro.svg, "Write the trails as SVG, one group per body (id=\"body-N\")")
        ->type_name("PATH");
    // Kept in a variable because --meta and --trace-format name it in needs(): either of them
    // without --trace ends the parsing with an error.
    CLI::Option* trace = run->add_option("--trace", ro.trace,
                                         "Write time, positions and velocities every N-th step "
                                         "as CSV (s, m, m/s)")
                             ->type_name("PATH");
    run->add_option("--meta", ro.meta,
                    "Where the trace's sidecar goes (JSON: version, system's "
                    "SHA-256, --set, the command line); default: beside "
                    "--trace as TRACE.meta.json, none for --trace -")
        ->type_name("PATH")
        ->needs(trace);
    run->add_option("--every", ro.every,
                    "Trace every N-th step (default: about 10000 samples); "
                    "also the spacing of --energy-trace and --plot")
        ->type_name("N");
    // CLI11 runs the check before the callback, so the lambda sees only "wide" or "long" and one
    // comparison is enough.
    run->add_option_function<std::string>(
           "--trace-format", [&ro](const std::string& f) { ro.trace_long = f == "long"; },
           "wide: one row per sample (the default); long: one row per body and sample, "
           "step,time_s,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s")
        ->type_name("wide|long")
        ->check(quiet(CLI::IsMember({"wide", "long"})))
        ->needs(trace);
    run->add_flag("--energy", ro.energy,
                  "Print total energy and momentum at the start and the end, "
                  "their drift and the centre-of-mass velocity (plain "
                  "double, beside the exact run)");
    run->add_option("--set", ro.sets,
                    "Change a field after reading the file: dt, steps, xs, ys, "
                    "ox, oy, oz, bodyN.mass, bodyN.pos0.x .. bodyN.vel0.z (N "
                    "from 1); read as the file reads it, or with a unit (s, min, "
                    "h, d, yr; m, km, au; m/s, km/s; kg, Mearth, Mjup, Msun); "
                    "frame=com moves to the centre-of-mass frame after the "
                    "others; repeatable")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false); // one KEY=VALUE each time: FILE may follow
    CLI::Option* json = run->add_flag("--json", ro.json,
                                      "Print one JSON object: inputs, steps, fault, final "
                                      "state, energy and momentum, the drawing's bounding box");
    run->add_flag("--summary", ro.summary,
                  "Print the summary (steps made, simulated time, "
                  "bodies still active, the fault) also with other outputs; "
                  "without any output it is printed anyway")
        ->excludes(json);
    // These names are looked up among the options added so far, so --state and --energy must be
    // registered above this line, or CLI11 throws while the command line is being set up. An
    // exclusion works in both directions: --json with --state is an error in either order.
    json->excludes("--state")->excludes("--energy");
    // Both ends of the range are accepted; 0 and 257 are refused during parsing, before anything
    // runs.
    run->add_option("--threads", ro.threads,
                    "Threads for the step (default: chosen from the "
                    "number of bodies; the results are the same)")
        ->type_name("N")
        ->check(quiet(CLI::Range(1, 256)));
    CLI::Option* view = run->add_option("--view", ro.views,
                                        "Run under this view instead of the file's, "
                                        "OX,OY,OZ[,XS,YS]; repeatable: the system runs once "
                                        "and each view writes its own outputs, %d in their "
                                        "paths standing for its number from 1")
                            ->type_name("OX,OY,OZ[,XS,YS]")
                            ->allow_extra_args(false);
    json->excludes(view);
    add_run_extras(*run, ro);
    run->footer(
        "FILE may be - for standard input, and one output - for standard output; a "
        "picture or a trace there goes alone, without the text reports and other views.\n"
        "A run that faults prints the fault on standard error, writes what was drawn and "
        "exits 1.\nUsage errors exit 2; files that cannot be read or written exit 3; "
        "Ctrl-C exits 130 and SIGTERM 143, after writing what was drawn.\n");
    return run;
}

// The failures that end a subcommand, as messages and exit codes.
template <class Command>
int reporting_failures(Command&& command, const std::string& file)
{
    // Handlers are tried from top to bottom, so std::exception has to stay last: placed higher, it
    // would take the more specific types derived from it and turn their exit codes into
    // run_failed. A new failure type with its own code belongs above it.
    try {
        return command();
    } catch (const OverrideError& e) {
        return usage_error(e.what());
    } catch (const ReaderGone&) {
        // No message here: the reader of the output has gone, and the exit code alone reports it.
        return file_error;
    } catch (const OpenStopped&) {
        std::cerr << "vexorbia-cli: stopped before the run; nothing written\n";
        // A stop must not look like success, so file_error stands in when stop_status() still says
        // ok.
        return stop_status() != ok ? stop_status() : file_error;
    } catch (const FileError& e) {
        std::cerr << "vexorbia-cli: " << e.what() << '\n';
        return file_error;
    } catch (const OutOfMemoryError& e) {
        std::cerr << "vexorbia-cli: " << (file == "-" ? standard_input : file) << ": " << e.what()
                  << '\n';
        return file_error;
    } catch (const std::exception& e) {
        std::cerr << "vexorbia-cli: " << e.what() << '\n';
        return run_failed;
    }
}

std::string version_text()
{
    return std::string("vexorbia-cli ") + program_version + "\nsystem file format " +
           format_real(system_file_version);
}

// The first argument that no subcommand took, named as what it is.
std::string extra_argument(const CLI::App& app)
{
    // Called without an argument, get_subcommands() gives only the subcommands found on the
    // command line, unlike the call with {} in unknown_first_argument(), which gives all that were
    // added.
    for (const CLI::App* sub : app.get_subcommands()) {
        // CLI11 keeps the "--" that ends the options among them: what follows
        // it are arguments.
        const std::vector<std::string> extras = sub->remaining();
        const auto first = std::find_if(extras.begin(), extras.end(),
                                        [](const std::string& e) { return e != "--"; });
        if (first == extras.end())
            continue;
        const std::string& a = *first;
        // An option starts with '-', is longer than "-" alone (which is a path) and has no "--"
        // before it; std::find returns `first` when it meets none. With the extras {"--", "-x"},
        // `first` is "-x" but the search stops at "--", so "-x" is reported as an unexpected
        // argument.
        if (a.size() > 1 && a[0] == '-' && std::find(extras.begin(), first, "--") == first) {
            std::vector<std::string> names;
            // get_lnames() leaves out the leading dashes; they are put back so that the names
            // compare with the argument as typed.
            for (const CLI::Option* o : sub->get_options())
                for (const std::string& n : o->get_lnames())
                    names.push_back("--" + n);
            // Only the part before '=' is compared: "--sise=800x600" is looked up as "--sise".
            // Without a '=' find() gives npos and substr() keeps the whole text.
            const std::string name = a.substr(0, a.find('='));
            return "unknown option \"" + a + "\" for " + sub->get_name() +
                   did_you_mean(name, names);
        }
        return "unexpected argument \"" + a + "\" for " + sub->get_name();
    }
    return "";
}

// What is wrong with the first argument, when it is neither a subcommand nor
// an option of the program itself.
std::string unknown_first_argument(const CLI::App& app, int argc, char** argv)
{
    // Nothing to name here; parsing then fails by itself, because a subcommand is required.
    if (argc < 2)
        return "";
    const std::string a = argv[1];
    if (a == "-h" || a == "--help" || a == "-V" || a == "--version")
        return "";
    // A lone "-" is not taken for an option and goes on to be reported as an unknown subcommand.
    if (a.size() > 1 && a[0] == '-')
        return "unknown option \"" + a + "\"" + did_you_mean(a, {"--help", "--version"});
    std::vector<std::string> names;
    // The empty filter lists every subcommand added to app, so this function must be called after
    // the last add_subcommand(), or a valid name would be called unknown.
    for (const CLI::App* sub : app.get_subcommands({})) {
        if (sub->get_name() == a)
            return "";
        names.push_back(sub->get_name());
    }
    return "unknown subcommand \"" + a + "\"" + did_you_mean(a, names);
}

// The exit code, once whatever went to standard output has arrived.
int finished(int code) { return finish_standard_output() ? code : file_error; }

// Standard input, output and error on /dev/null where the program was
// started with them closed, so that no file it opens takes their place (a
// message on standard error would land in a picture).
void open_standard_descriptors()
{
    // Going upwards matters: open() returns the lowest free descriptor, so once those below fd are
    // taken the new one lands on fd itself. Started with only 1 closed, the loop passes over 0,
    // open() returns 1, which is kept, and 2 is passed over.
    for (int fd = 0; fd <= 2; ++fd) {
        // Only EBADF means that the descriptor is closed; after any other result it is left as it
        // is.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // A descriptor that landed elsewhere does not fill the gap and would only stay open
        // unused.
        if (got >= 0 && got != fd)
            ::close(got);
    }
}

// As many descriptors as the system allows: every view's outputs stay open
// until their turn.
void raise_descriptor_limit()
{
    struct rlimit limit {};
    // The soft limit may be raised up to the hard one without privileges. A failure of either call
    // is ignored, and the program goes on with the limit it had.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

// The descriptors are filled in before anything can open a file. Then the options are declared,
// the first argument is checked, standard output is routed, the line is parsed, leftovers are
// refused, and one subcommand runs. The option variables are locals of main() because CLI11 holds
// references to them until parsing is over.
int main(int argc, char** argv)
{
    open_standard_descriptors();
    raise_descriptor_limit();
    remove_temporaries_on_stop();
    CLI::App app{
        "Vexorbia: runs a system of bodies under their mutual gravitation and draws "
        "their trails, without a window."};
    app.name("vexorbia-cli");
    app.set_version_flag("-V,--version", version_text(),
                         "Print the program's version and the system file format's, and exit");
    // Exactly one subcommand is accepted, which the dispatch at the end relies on: its last
    // branches test none and take it to be "new".
    app.require_subcommand(1);
    // A subcommand copies this setting from app when it is added, so the call has to stand above
    // every add_subcommand(). Otherwise CLI11 would throw on leftovers itself and extra_argument()
    // would have none to name.
    app.allow_extras(); // extra_argument() names them

    RunOptions ro;
    CLI::App* run = add_run(app, ro);

    SweepOptions so;
    CLI::App* sweep = add_sweep(app, so);

    std::string show_file;
    CLI::App* show = app.add_subcommand("show", "Print what a system file holds, one field a line");
    show->add_option("FILE", show_file, "System file, - for standard input")
        ->required()
        ->type_name("PATH");

    std::string new_path, preset;
    bool list_presets = false;
    CLI::App* make =
        app.add_subcommand("new", "Write the built-in system or an example as a system file");
    // Not marked required, since --list-presets goes without a PATH; the dispatch below checks for
    // the missing path instead.
    make->add_option("PATH", new_path, "Where to write it, - for standard output")
        ->type_name("PATH");
    make->add_option("--preset", preset,
                     "Write the example called NAME instead (see --list-presets)")
        ->type_name("NAME");
    make->add_flag("--list-presets", list_presets,
                   "List the examples by name, with a line on each");

    CLI::App* bench = app.add_subcommand("bench", "Print the speed of the step on this machine");

    // A closed pipe is a write error of that one output, not the end.
    std::signal(SIGPIPE, SIG_IGN);

    const std::string unknown = unknown_first_argument(app, argc, argv);
    if (!unknown.empty())
        return usage_error(unknown);
    // Has to come before parsing, because app.exit() prints the help and the version on std::cout
    // and finished() then asks the routed writer whether they arrived.
    route_standard_output();
    try {
        // CLI11 reports help and version requests as exceptions too, and their types derive from
        // ParseError. Their handlers therefore come first; otherwise --help would end as a usage
        // error. For them app.exit() prints the text and returns 0.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return finished(app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return finished(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return finished(app.exit(e));
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }

    const std::string extra = extra_argument(app);
    if (!extra.empty())
        return usage_error(extra);
    int code = file_error;
    // The program's name is left out. Parsing has found a subcommand by now, so argc is at least 2
    // and the range is valid.
    ro.arguments.assign(argv + 1, argv + argc);
    // An App converts to true when it was met on the command line. The lambdas capture by
    // reference, which is sound because reporting_failures() calls them before it returns.
    if (*run)
        code = reporting_failures([&] { return run_command(ro); }, ro.file);
    else if (*sweep)
        code = reporting_failures([&] { return sweep_command(so); }, so.file);
    else if (*show)
        code = reporting_failures([&] { return show_command(show_file); }, show_file);
    else if (*bench)
        code = bench_command();
    else if (list_presets)
        code = !new_path.empty() || !preset.empty()
                   ? usage_error("--list-presets takes no PATH and no --preset")
                   : reporting_failures([&] { return list_presets_command(); }, "");
    else if (new_path.empty())
        code = usage_error("new: PATH is required (- for standard output)");
    else
        code = reporting_failures([&] { return new_command(new_path, preset); }, new_path);
    // Even a command that succeeded ends with file_error when its text did not reach standard
    // output.
    return finished(code);
}
