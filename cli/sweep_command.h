// SPDX-License-Identifier: MIT
// `vexorbia-cli sweep`: runs a grid of systems made from one file by varying
// keys (as --set does), in parallel on this machine, and writes one CSV row
// per grid point: its index, the varied values and the summary's columns.
// --index runs one point and --shard K/N the K-th of N blocks, so that a
// cluster's job array maps onto the grid; --merge joins such parts into the
// file a whole sweep writes. Beside each file goes its sidecar
// (cli/sweep_meta.h). Rows go to the output in index order as they are
// made: memory does not grow with the grid.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::cli {

struct SweepOptions {
    std::string file;              // empty for the built-in system
    std::vector<std::string> vary; // KEY=FROM:TO:COUNT
    std::vector<std::string> sets;
    std::vector<std::string> merge; // part files
    std::string out;
    std::string size = "800x600";
    unsigned jobs = 0;                // 0: one per core
    std::optional<std::string> index; // as typed: checked against the grid
    std::optional<std::string> shard; // K/N as typed
    std::string meta;                 // the sidecar's path; empty: beside --out
    std::string map, value;           // --map PNG --value COLUMN
    bool progress = true;             // runs counted on standard error, where a terminal
};

// Sets up the subcommand and its options on `app`.
CLI::App* add_sweep(CLI::App& app, SweepOptions& o);

// Returns the exit code (cli/usage.h); throws FileError, OverrideError (bad
// keys and values, an index off the grid).
int sweep_command(const SweepOptions& o);

} // namespace vx::cli
