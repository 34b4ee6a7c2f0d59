// SPDX-License-Identifier: MIT
// The exit code of a command that several things happened to: the one rule
// that `run` (with all its views) and `sweep` follow. Invariant: the order
// is that of the README, whatever the order in which things happened.
#pragma once

#include <initializer_list>

namespace vx::cli {

// The code that comes first of `codes` (cli/usage.h): a usage error, then a
// file error (3), then a stop (130, 143), then a fault (1), then ok.
int combined_exit(std::initializer_list<int> codes);

// Exit::interrupted or Exit::terminated once a stop was asked for, else ok.
int stop_status();

} // namespace vx::cli
