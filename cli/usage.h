// SPDX-License-Identifier: MIT
// The exit codes of vexorbia-cli and its one way of reporting a usage error.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vx::cli {

// 0 done, 1 the run faulted or was refused, 2 usage, 3 a file could not be
// read or written, 130 stopped by Ctrl-C (SIGINT), 143 by SIGTERM. When
// several apply, a file error comes first, then a stop, then a fault.
enum Exit {
    ok = 0,
    run_failed = 1,
    usage = 2,
    file_error = 3,
    interrupted = 130,
    terminated = 143
};

// The text of a usage error as the command line reports it:
// "vexorbia-cli: <message>" and a pointer to --help.
std::string usage_text(const std::string& message);

// Prints usage_text on standard error; returns Exit::usage.
int usage_error(const std::string& message);

} // namespace vx::cli

namespace vx::cli {

// The number of single-character insertions, deletions, substitutions and
// swaps of neighbours that turn a into b.
std::size_t edit_distance(const std::string& a, const std::string& b);

// " (did you mean \"X\"?)" for the candidate nearest to `word` (the first
// of those as near) when it is 1 edit away, or 2 for a word of more than 4
// characters, and fewer than word's length; empty otherwise.
std::string did_you_mean(const std::string& word, const std::vector<std::string>& candidates);

} // namespace vx::cli
