// `vexorbia-cli show` and `vexorbia-cli new`: the system file without a run.
#pragma once

#include <string>

namespace vx::cli {

// Prints what the file ("-": standard input) holds, one field a line;
// throws FileError.
int show_command(const std::string& file);

// Writes the built-in system as a system file ("-": to standard output);
// throws FileError.
int new_command(const std::string& path);

} // namespace vx::cli
