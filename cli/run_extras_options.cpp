// SPDX-License-Identifier: MIT
#include "cli/run_extras_options.h"

namespace vx::cli {

// Binds each extra option of the run subcommand straight to its field in ro, so ro must still
// exist when the command line is parsed; rules that span several options are left to
// check_extra_options and run_command.
void add_run_extras(CLI::App& run, RunOptions& ro)
{
    run.add_option("--energy-trace", ro.energy_trace,
                   "Write kinetic, potential and total energy, the relative drift, momentum and "
                   "its drift and angular momentum at the trace's steps as CSV (J, kg m/s, "
                   "kg m^2/s; plain double); - for standard output")
        ->type_name("PATH");
    run.add_option("--plot", ro.plot,
                   "Draw the relative energy drift against time, as SVG or "
                   "PNG by the path's extension")
        ->type_name("PATH");
    run.add_option("--save-state", ro.save_state,
                   "After the run write its state file: every number exact, the active flags "
                   "and the clock, for --from-state")
        ->type_name("PATH");
    // Giving FILE as well is not refused here but in check_extra_options, and --view with it in
    // run_command.
    run.add_option("--from-state", ro.from_state,
                   "Continue the run a state file holds, instead of FILE, for its steps again "
                   "or --set steps=M; the same bits as one longer run")
        ->type_name("PATH");
    run.add_option("--save-system", ro.save_system,
                   "After the run write the bodies as they are as a system file (six "
                   "significant digits; bodies switched off get mass 0)")
        ->type_name("PATH");
    // The range refuses an explicit 0 while parsing, so frames == 0 can mean that the option was
    // not given. The upper bound matches the one in check_extra_options; the empty description
    // keeps the range out of the help text.
    run.add_option("--frames", ro.frames,
                   "Write the picture at N evenly spaced moments of the run, the trails drawn so "
                   "far, %d in the --png and --svg paths numbering them from 1; the last is the "
                   "run's picture")
        ->type_name("N")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{100000}).description(""));
}

} // namespace vx::cli
