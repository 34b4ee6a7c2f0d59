// SPDX-License-Identifier: MIT
#include "io/presets.h"

#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "io/file_error.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

bool holds_index(const fs::path& folder)
{
    // With an error code, a folder that cannot be examined counts as having no index instead of
    // throwing. The empty path is refused first, since joined to the index name it would look in
    // the current directory.
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(folder / preset_index, ec);
}

// The running program's own path, or empty where the system does not say.
fs::path own_program()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

bool valid_name(const std::string& name)
{
    if (name.empty() || name.front() == '-')
        return false;
    // Neither '/' nor '.' gets through, so a name like "../x" fails and the path built from a name
    // stays directly inside the folder.
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

} // namespace

fs::path examples_folder()
{
    // An empty variable counts as unset. One that is set but leads to no index is an error and
    // does not fall back to the folders below.
    if (const char* env = std::getenv("VEXORBIA_EXAMPLES"); env && *env) {
        if (!holds_index(env))
            throw FileError(env, std::string("no ") + preset_index + " here (VEXORBIA_EXAMPLES)");
        return env;
    }
    const fs::path program = own_program();
    // In order of preference. A program at /opt/v/bin/prog gives /opt/v/share/vexorbia/examples;
    // an unknown program gives an empty path, which holds_index refuses.
    const fs::path candidates[] = {
        program.empty() ? fs::path()
                        : program.parent_path().parent_path() / "share/vexorbia/examples",
        VEXORBIA_INSTALLED_EXAMPLES,
        VEXORBIA_SOURCE_EXAMPLES,
    };
    for (const fs::path& c : candidates)
        if (holds_index(c))
            return c;
    throw FileError(VEXORBIA_INSTALLED_EXAMPLES,
                    "the examples are not installed (set VEXORBIA_EXAMPLES to their folder)");
}

std::vector<Preset> read_presets(const fs::path& folder)
{
    const fs::path index = folder / preset_index;
    std::ifstream in(index);
    if (!in)
        throw FileError(index.string(), "cannot open");
    std::vector<Preset> presets;
    std::string line;
    // The count advances on skipped lines too, so messages give the line's real position in the
    // index.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line.front() == '#')
            continue;
        const auto where = [&] { return index.string() + ":" + std::to_string(number); };
        const std::size_t tab = line.find('\t');
        // The first tab splits the line and later ones stay in the description. A tab at the very
        // end means an empty description and is refused; an empty name is left to valid_name.
        if (tab == std::string::npos || tab + 1 == line.size())
            throw FileError(where(), "not NAME<TAB>DESCRIPTION");
        Preset p{line.substr(0, tab), line.substr(tab + 1), {}};
        if (!valid_name(p.name))
            throw FileError(where(), "'" + p.name + "' is not a preset name (a-z, 0-9, -)");
        if (find_preset(presets, p.name))
            throw FileError(where(), "'" + p.name + "' is listed twice");
        p.file = folder / (p.name + ".ssf");
        std::error_code ec;
        if (!fs::is_regular_file(p.file, ec))
            throw FileError(where(), p.file.string() + " is missing");
        presets.push_back(std::move(p));
    }
    // getline stops the same way at the end of the file and on a read error; without this test a
    // partly read index would pass as complete.
    if (in.bad())
        throw FileError(index.string(), "cannot read");
    return presets;
}

const Preset* find_preset(const std::vector<Preset>& presets, const std::string& name)
{
    // The result points into the caller's vector, so it dangles once that vector grows or is
    // destroyed.
    for (const Preset& p : presets)
        if (p.name == name)
            return &p;
    return nullptr;
}

} // namespace vx
