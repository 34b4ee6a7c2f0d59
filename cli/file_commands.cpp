#include "cli/file_commands.h"

#include <iostream>

#include "cli/outputs.h"
#include "cli/usage.h"
#include "io/output_file.h"
#include "io/system_file.h"

namespace vx::cli {

int show_command(const std::string& file)
{
    SystemState s;
    read_input(file, s);
    print_to(std::cout, "body_count %d\n", s.body_count);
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

int new_command(const std::string& path)
{
    SystemState s;
    set_defaults(s);
    OutputFile out(path, NewFileMode::readable);
    out.write(system_file_text(s));
    out.commit();
    return ok;
}

} // namespace vx::cli
