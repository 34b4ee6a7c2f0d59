// SPDX-License-Identifier: MIT
// The example systems installed beside the programs, by name: where their
// folder is and the index that gives each a one-line description, since a
// system file has no title. Invariant: a preset's name is the name of a
// `.ssf` file in that folder without its extension, made of lower-case
// letters, digits and '-'; the index lists each once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vx {

struct Preset {
    std::string name;        // "inner-planets"
    std::string description; // one line
    std::filesystem::path file;
};

// The index's file name inside the examples folder: one line a preset,
// "NAME<TAB>DESCRIPTION"; blank lines and lines starting with '#' are skipped.
inline constexpr const char* preset_index = "index.tsv";

// The examples folder: $VEXORBIA_EXAMPLES when set, else the installed
// folder beside the program (BIN/../share/vexorbia/examples), else the one
// the program was installed to, else the source tree's (a build-tree
// program). Throws FileError when none holds an index.
std::filesystem::path examples_folder();

// The presets of `folder`'s index, in its order. Throws FileError naming the
// index and line when a line is malformed, a name repeats or its file is
// missing.
std::vector<Preset> read_presets(const std::filesystem::path& folder);

// The preset called `name`, or nullptr.
const Preset* find_preset(const std::vector<Preset>& presets, const std::string& name);

} // namespace vx
