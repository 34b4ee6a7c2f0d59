// SPDX-License-Identifier: MIT
// `vexorbia-cli show` and `vexorbia-cli new`: the system file without a run.
#pragma once

#include <string>

namespace vx::cli {

// Prints what the file ("-": standard input) holds, one field a line;
// throws FileError.
int show_command(const std::string& file);

// Writes the built-in system, or the preset called `preset` when it is not
// empty (its file's bytes as they are), as a system file ("-": to standard
// output); throws FileError. An unknown preset is a usage error.
int new_command(const std::string& path, const std::string& preset = {});

// Prints the presets, one a line: the name, padded, and its description.
int list_presets_command();

} // namespace vx::cli
