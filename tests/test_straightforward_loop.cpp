// SPDX-License-Identifier: MIT
// The benchmarks' straightforward loop is a yardstick of the program's own
// work: where long double is the x87's type it must end where the checked
// step ends, bit for bit, on systems that never fault.
#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "cli/straightforward_loop.h"
#include "io/system_file.h"
#include "sim/run.h"
#include "sim/sample_systems.h"
#include "sim/surface.h"

namespace vx {
namespace {

// Compares doubles as integers, so 0.0 and -0.0 count as different and a NaN matches only the same
// NaN pattern; == on the doubles would do neither.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct LoopCase {
    std::string name;
    SystemState (*make)();
    double steps;
};

SystemState built_in()
{
    SystemState s;
    set_defaults(s);
    return s;
}

SystemState from_example(const char* file)
{
    SystemState s;
    read_system_file(std::string(VEXORBIA_EXAMPLES_DIR) + "/" + file, s);
    return s;
}

TEST(StraightforwardLoop, EndsWhereTheCheckedStepEnds)
{
    // The x87's extended type has a 64-bit significand; a long double of 53 or 113 bits rounds
    // intermediate results differently, so bit equality could not be expected.
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP()
            << "long double is not the x87's type here: the loop's bits are not the program's";
    const LoopCase cases[] = {
        {"built-in", built_in, 20000},
        {"ring of 3", [] { return ring_system(3); }, 2000},
        {"ring of 10", [] { return ring_system(10); }, 300},
        {"ring of 100", [] { return ring_system(100); }, 5},
        {"figure-eight", [] { return from_example("figure-eight.ssf"); }, 5000},
        {"inner planets", [] { return from_example("inner-planets.ssf"); }, 5000},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        SystemState s = c.make();
        s.steps = c.steps;
        std::vector<LoopBody> loop = loop_bodies(s);
        // The loop takes the count as given, while run_simulation derives its own from dt and
        // steps: dt 1.5 with steps 10 runs 15 steps. A new case needs a dt for which both counts
        // agree, or the two end at different times.
        straightforward_steps(loop, s.dt, static_cast<std::int64_t>(c.steps));
        NullSurface surface;
        run_simulation(s, surface, nullptr, {1, StepKernel::checked});
        for (std::int32_t i = 0; i < s.body_count; ++i) {
            const TBody& b = s.bodies[i];
            // The run stops moving a body once it is switched off, for instance at the light-speed
            // cut-off, so its final values would no longer be those of a full run.
            ASSERT_TRUE(b.active);
            const double want[] = {b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z};
            const double got[] = {loop[i].x,  loop[i].y,  loop[i].z,
                                  loop[i].vx, loop[i].vy, loop[i].vz};
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(bits(got[k]), bits(want[k])) << "body " << i << " value " << k;
        }
    }
}

} // namespace
} // namespace vx
