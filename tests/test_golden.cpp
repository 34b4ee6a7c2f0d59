// SPDX-License-Identifier: MIT
// Golden bit patterns of the built-in system. This file is also compiled
// with the arithmetic at -O0 and at -O3 -march=native: the numbers must not
// move with the optimisation level or the processor.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "sim/run.h"
#include "draw/raster.h"
#include "tests/support/bits.h"

namespace vx {
namespace {

TEST(Golden, HundredStepsOfTheBuiltInSystem)
{
    SystemState s;
    set_defaults(s);
    s.steps = 100;
    Raster r(800, 600);
    EXPECT_EQ(run_simulation(s, r).steps, 100u);
    // One unit in the last place below what double-only arithmetic gives.
    EXPECT_EQ(bits(s.bodies[1].vel.y), 0x40DCDEB734605856u);
}

TEST(Golden, FirstStepOfTheBuiltInSystem)
{
    SystemState s;
    set_defaults(s);
    s.steps = 1;
    Raster r(800, 600);
    run_simulation(s, r);
    EXPECT_EQ(bits(s.bodies[0].pos.x), 0x3FE5402AA8D03748u);
    EXPECT_EQ(bits(s.bodies[0].vel.x), 0x3F2426157C07CA39u);
    EXPECT_EQ(bits(s.bodies[1].acc.x), 0xBF784AC13608571Eu);
    EXPECT_EQ(bits(s.bodies[1].pos.x), 0x424176577DA786C2u);
    EXPECT_EQ(bits(s.bodies[1].vel.x), 0xC0499ED7C6FCCBE2u);
}

// A digest of the whole default run: the final state and the picture.
TEST(Golden, WholeDefaultRun)
{
    SystemState s;
    set_defaults(s);
    Raster r(800, 600);
    run_simulation(s, r);
    std::uint64_t h = 1469598103934665603u;
    const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211u; };
    for (int i = 0; i < 2; ++i) {
        const TBody& b = s.bodies[i];
        for (double v : {b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z})
            mix(bits(v));
    }
    for (int i = 0; i < 800 * 600; ++i)
        mix(r.pixels()[i]);
    EXPECT_EQ(h, 0x1808faab71e923fcu) << std::hex << h;
}

} // namespace
} // namespace vx
