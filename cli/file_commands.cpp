// SPDX-License-Identifier: MIT
#include "cli/file_commands.h"

#include <fstream>
#include <iostream>
#include <iterator>

#include "cli/outputs.h"
#include "cli/usage.h"
#include "io/output_file.h"
#include "io/presets.h"
#include "io/system_file.h"

namespace vx::cli {

int show_command(const std::string& file)
{
    SystemState s;
    read_input(file, s);
    print_to(std::cout, "body_count %d\n", s.body_count);
    // Seventeen significant digits bring a double back exactly when read again.
    print_to(std::cout, "dt %.17g\nsteps %.17g\nxs %.17g\nys %.17g\n", s.dt, s.steps, s.xs, s.ys);
    print_to(std::cout, "ox %d\noy %d\noz %d\n", s.ox, s.oy, s.oz);
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        print_to(std::cout,
                 "body %d mass %.17g pos0 %.17g %.17g %.17g vel0 %.17g %.17g %.17g active %d\n",
                 i + 1, b.mass, b.pos0.x, b.pos0.y, b.pos0.z, b.vel0.x, b.vel0.y, b.vel0.z,
                 b.active ? 1 : 0);
    }
    return ok;
}

int new_command(const std::string& path, const std::string& preset)
{
    // The whole text is gathered before the output file is opened, so an unknown or unreadable
    // preset ends the command before the target is touched.
    std::string text;
    if (preset.empty()) {
        SystemState s;
        set_defaults(s);
        text = system_file_text(s);
    } else {
        const std::vector<Preset> presets = read_presets(examples_folder());
        const Preset* p = find_preset(presets, preset);
        if (!p)
            return usage_error("no preset '" + preset +
                               "' (vexorbia-cli new --list-presets lists them)");
        // Binary mode keeps the bytes, line ends included, as they stand in the preset's file.
        std::ifstream in(p->file, std::ios::binary);
        if (!in)
            throw FileError(p->file.string(), "cannot open");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Reaching the end of the file does not set bad(); a read error does, and would otherwise
        // pass for a short file.
        if (in.bad())
            throw FileError(p->file.string(), "cannot read");
    }
    OutputFile out(path, NewFileMode::readable);
    out.write(text);
    out.commit();
    return ok;
}

int list_presets_command()
{
    const std::vector<Preset> presets = read_presets(examples_folder());
    std::size_t width = 0;
    // A first pass finds the longest name, so that the descriptions line up; with no presets the
    // width stays 0 and nothing is printed.
    for (const Preset& p : presets)
        width = std::max(width, p.name.size());
    // The * in the format takes an int, hence the cast of the width.
    for (const Preset& p : presets)
        print_to(std::cout, "%-*s  %s\n", static_cast<int>(width), p.name.c_str(),
                 p.description.c_str());
    return ok;
}

} // namespace vx::cli
