// The exit codes of vexorbia-cli and its one way of reporting a usage error.
#pragma once

#include <string>

namespace vx::cli {

// 0 done, 1 the run faulted or was refused, 2 usage, 3 a file could not be
// read or written, 130 stopped by Ctrl-C (SIGINT), 143 by SIGTERM. When
// several apply, a file error comes first, then a stop, then a fault.
enum Exit { ok = 0, run_failed = 1, usage = 2, file_error = 3, interrupted = 130, terminated = 143 };

// The text of a usage error as the command line reports it:
// "vexorbia-cli: <message>" and a pointer to --help.
std::string usage_text(const std::string& message);

// Prints usage_text on standard error; returns Exit::usage.
int usage_error(const std::string& message);

} // namespace vx::cli
