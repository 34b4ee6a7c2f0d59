// SPDX-License-Identifier: MIT
// The kept path's budget pays for the positions kept, whatever the number
// of bodies: a block is made for the bodies that move.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "sim/path.h"
#include "sim/run.h"
#include "sim/sample_systems.h"
#include "sim/surface.h"

namespace vx {
namespace {

// 50 000 positions cost about 1.3 MB to 1.6 MB with their step times, which
// a budget of 2 MiB holds for one body as for ten; a block charged as 32768
// positions whatever it held kept only 16 384 steps of two bodies.
TEST(KeptPath, BudgetPaysForThePositionsKeptWhateverTheBodyCount)
{
    constexpr std::size_t budget = std::size_t{2} << 20;
    constexpr std::size_t positions = 50000;
    constexpr std::size_t block_bytes = 32768 * sizeof(Vec3) + 8192 * sizeof(double);
    for (const std::int32_t n : {1, 2, 3, 4, 5, 10}) {
        SystemState s = ring_system(n);
        const std::size_t steps = positions / static_cast<std::size_t>(n);
        s.steps = static_cast<double>(steps);
        NullSurface surface(800, 600);
        KeptPath path;
        run_keeping_path(s, surface, path, nullptr, budget);
        EXPECT_EQ(path.end(), KeptPath::End::whole_run) << n << " bodies";
        EXPECT_EQ(path.positions(), steps * static_cast<std::size_t>(n)) << n << " bodies";
        // What is charged beyond the positions and step times is less than a block.
        EXPECT_LT(path.bytes(),
                  path.positions() * sizeof(Vec3) + path.steps() * sizeof(double) + block_bytes)
            << n << " bodies";
    }
}

} // namespace
} // namespace vx
