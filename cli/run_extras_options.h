// SPDX-License-Identifier: MIT
// The options of `run` for the energy over time, continuing a run and the
// frames of an animation, added to the run subcommand in one place.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/run_command.h"

namespace vx::cli {

void add_run_extras(CLI::App& run, RunOptions& ro);

} // namespace vx::cli
