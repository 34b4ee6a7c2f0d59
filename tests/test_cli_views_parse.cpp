// SPDX-License-Identifier: MIT
// --view's text and the "%d" of view paths, in process.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "cli/views.h"

namespace {

using vx::cli::numbered_path;
using vx::cli::parse_view;

TEST(ViewText, ThreeAnglesAndPerhapsTheScales)
{
    // The scales come as a pair or not at all. An infinite scale parses here, whereas --vary
    // refuses +INF.
    const struct {
        const char* text;
        int ox, oy, oz;
        std::optional<double> xs, ys;
    } cases[] = {
        {"30,0,0", 30, 0, 0, std::nullopt, std::nullopt},
        {"-90,45,360", -90, 45, 360, std::nullopt, std::nullopt},
        {"0,0,0,4e11,4.5e+11", 0, 0, 0, 4e11, 4.5e11},
        {"1,2,3,+INF,1", 1, 2, 3, INFINITY, 1},
    };
    for (const auto& c : cases) {
        const std::optional<vx::cli::ViewArg> v = parse_view(c.text);
        // Stops before v is dereferenced if the text was refused.
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->ox, c.ox) << c.text;
        EXPECT_EQ(v->oy, c.oy) << c.text;
        EXPECT_EQ(v->oz, c.oz) << c.text;
        // Both sides are optionals, so a scale left out equals only nullopt and not some default
        // number.
        EXPECT_EQ(v->xs, c.xs) << c.text;
        EXPECT_EQ(v->ys, c.ys) << c.text;
    }
    // Four fields give one scale without the other, and angles must be whole, so "1.5,0,0" is
    // refused.
    for (const char* bad : {"", "30", "30,0", "30,0,0,1", "30,0,0,1,2,3", "a,0,0", "30,,0",
                            "30,0,0,x,1", "30;0;0", "1.5,0,0"})
        EXPECT_FALSE(parse_view(bad)) << bad;
}

TEST(ViewPaths, PercentDIsTheViewNumber)
{
    // Each "%d" is replaced, and a "%" without a d after it stays. There is no printf escape: in
    // "%%d" the first "%" is kept and the second goes with the d, giving "%5".
    const struct {
        const char* path;
        int number;
        const char* numbered;
    } cases[] = {
        {"view%d.png", 3, "view3.png"},
        {"o/%d/%d.png", 12, "o/12/12.png"},
        {"plain.png", 2, "plain.png"},
        {"100%.png", 1, "100%.png"},
        {"%d", 7, "7"},
        {"%%d", 5, "%5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbered_path(c.path, c.number), c.numbered) << c.path;
}

} // namespace
