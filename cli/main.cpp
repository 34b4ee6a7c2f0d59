// vexorbia-cli: runs a system without a window and writes the picture (PNG
// or SVG), the drawing log, the final state, a trace and an energy check.
// This file sets up the command line and dispatches to the subcommands;
// exit codes are in cli/usage.h.
#include <CLI/CLI.hpp>

#include <csignal>
#include <exception>
#include <iostream>
#include <string>

#include "cli/file_commands.h"
#include "cli/outputs.h"
#include "cli/run_command.h"
#include "cli/usage.h"
#include "io/file_error.h"
#include "sim/body.h"

namespace {

using namespace vx;
using namespace vx::cli;

CLI::App* add_run(CLI::App& app, RunOptions& ro)
{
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
    run->add_option("--every", ro.every, "Trace every K-th step (default: about 10000 rows)");
    run->add_flag("--energy", ro.energy, "Print total energy and momentum at the start and the end "
                                         "and their drift (plain double, beside the exact run)");
    run->footer("FILE may be - for standard input, and one output - for standard output.\n"
                "A run that faults prints the fault on standard error, writes what was drawn and "
                "exits 1.\nUsage errors exit 2; files that cannot be read or written exit 3; "
                "Ctrl-C exits 130 and SIGTERM 143, after writing what was drawn.");
    return run;
}

// The failures that end a subcommand, as messages and exit codes.
template <class Command>
int reporting_failures(Command&& command, const std::string& file)
{
    try {
        return command();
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

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Vexorbia: runs a system of bodies under their mutual gravitation and draws "
                 "their trails, without a window."};
    app.require_subcommand(1);

    RunOptions ro;
    CLI::App* run = add_run(app, ro);

    std::string show_file;
    CLI::App* show = app.add_subcommand("show", "Print what a system file holds, one field a line");
    show->add_option("FILE", show_file, "System file")->required();

    std::string new_path;
    CLI::App* make = app.add_subcommand("new", "Write the built-in system as a system file");
    make->add_option("PATH", new_path, "Where to write it")->required();

    // A closed pipe is a write error of that one output, not the end.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage_error(e.what());
    }

    const int code =
        *run    ? reporting_failures([&] { return run_command(ro); }, ro.file)
        : *show ? reporting_failures([&] { return show_command(show_file); }, show_file)
                : reporting_failures([&] { return new_command(new_path); }, new_path);
    // Whatever went to standard output must have arrived.
    return finish_standard_output() ? code : file_error;
}
