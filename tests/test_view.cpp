// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/fp.h"
#include "tests/support/fault_of.h"
#include "sim/projection.h"

namespace vx {
namespace {

// Checks how a body's position becomes a pixel and which fault stops the calculation when a size,
// a span or a coordinate cannot be used. The path is setup_screen_map for the window, project_body
// for the view plane, then to_pixel; pixel_of runs it as a whole, while the fault tests call the
// steps singly. Most comparisons are exact, because a change in the last bit of a double can move
// a truncated pixel by one. Every test builds its own map and body.
struct Pixel {
    std::int32_t x, y;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// EXPECT_EQ finds this through Pixel's namespace and prints "(661, 300)" on a mismatch instead of
// raw bytes.
std::ostream& operator<<(std::ostream& o, const Pixel& p)
{
    return o << '(' << p.x << ", " << p.y << ')';
}

// xs and ys go to both the map and the projection, so the two steps always agree on the view; the
// first four arguments after the map fix its corner at 0, 0 and its size at w x h.
Pixel pixel_of(Vec3 pos, std::int32_t w, std::int32_t h, double xs, double ys, std::int32_t ox,
               std::int32_t oy, std::int32_t oz)
{
    TScreenMap map;
    setup_screen_map(map, 0, 0, w, h, 0.0, 0.0, xs, ys);
    TBody b;
    b.pos = pos;
    double wx, wy;
    project_body(ox, oy, oz, b, xs, ys, wx, wy);
    Pixel p{};
    to_pixel(map, wx, wy, p.x, p.y);
    return p;
}

TEST(View, DefaultMapOn800x600)
{
    TScreenMap map;
    setup_screen_map(map, 0, 0, 800, 600, 0.0, 0.0, 4e11, 4e11);
    EXPECT_EQ(map.scale_x, 2e-9); // the double nearest to 2e-9, just above it
    EXPECT_EQ(map.origin_x, 400.0);
    // Negative because rows count downwards: a point at height 1e11 lands on row 300 - 150 = 150.
    EXPECT_EQ(map.scale_y, -1.5e-9);
    EXPECT_EQ(map.origin_y, 300.0);
}

TEST(View, PixelTable)
{
    // With all angles 0 a case can be worked by hand. For {1.2345e11, 0.6789e11, 1e11} the depth
    // factor is 4e11 / (4e11 + 1e11) = 0.8, so the column is 400 + 9.876e10 x 2e-9 = 597.52 and
    // the row 300 - 81.47 = 218.53, truncated to 597 and 218.
    struct Case {
        Vec3 pos;
        std::int32_t w, h;
        double xs;
        std::int32_t ox, oy, oz;
        Pixel expected;
    } cases[] = {
        // The default view on 800 x 600.
        {{0, 0, 0}, 800, 600, 4e11, -45, -45, 0, {400, 300}},
        {{1.5e11, 0, 0}, 800, 600, 4e11, -45, -45, 0, {661, 300}},
        {{0, 1.5e11, 0}, 800, 600, 4e11, -45, -45, 0, {289, 134}},
        {{-1.5e11, 0, 0}, 800, 600, 4e11, -45, -45, 0, {221, 300}},
        {{0, -1.5e11, 0}, 800, 600, 4e11, -45, -45, 0, {502, 453}},
        // The origin falls just left of the middle column on 1024 wide.
        {{0, 0, 0}, 1024, 600, 4e11, -45, -45, 0, {511, 300}},
        // The extended sum lies just below 1050.
        {{1.5e11, 0, 0}, 1200, 600, 4e11, 0, 0, 0, {1049, 300}},
        {{1.5e11, 1e11, 5e10}, 800, 600, 4e11, 0, 0, 0, {666, 166}},
        // Doubling xs moves rows only; -31.05 truncates toward zero.
        {{0, 1.5e11, 0}, 800, 600, 8e11, -45, -45, 0, {289, -31}},
        // Behind the eye (depth below -ys): mirrored through the centre.
        {{1.2345e11, 0.6789e11, -9e11}, 800, 600, 4e11, 0, 0, 0, {202, 381}},
        {{1.2345e11, 0.6789e11, 1e11}, 800, 600, 4e11, 0, 0, 0, {597, 218}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel_of(c.pos, c.w, c.h, c.xs, 4e11, c.ox, c.oy, c.oz), c.expected)
            << c.pos.x << ' ' << c.pos.y << ' ' << c.pos.z << " on " << c.w << 'x' << c.h;
}

TEST(View, OriginJustBelowTheHalf)
{
    TScreenMap map;
    setup_screen_map(map, 0, 0, 1024, 600, 0.0, 0.0, 4e11, 4e11);
    // The nearest double below 512. An exact comparison is needed, as EXPECT_DOUBLE_EQ would
    // accept 512 too and miss the step from column 511 to 512.
    EXPECT_EQ(map.origin_x, 511.99999999999994);
}

TEST(View, QuarterTurnAboutOzLandsOnTheDiagonal)
{
    TBody b;
    for (Vec3 p : {Vec3{1e11, 0, 0}, Vec3{3e10, -7e10, 0}, Vec3{-1e11, 2e10, 0}}) {
        b.pos = p;
        double wx, wy;
        project_body(0, 0, 90, b, 4e11, 4e11, wx, wy);
        // The relative part allows a difference of 1e7 at 1e11, a fiftieth of a pixel at 2e-9
        // pixels per metre; the 1 keeps the tolerance above zero for small values.
        EXPECT_NEAR(wx, wy, 1e-4 * std::abs(wx) + 1) << p.x << ' ' << p.y;
    }
}

TEST(View, RotationComputedOnceGivesTheSamePoints)
{
    // Three different angles, and xs different from ys below, so that mixing up any two of them
    // would show. Both overloads must agree to the last bit.
    const ViewRotation r = make_view_rotation(-45, 17, 123);
    TBody b;
    b.pos = {1.234e11, -5.6e10, 7.8e9};
    double wx1, wy1, wx2, wy2;
    project_body(r, b, 4e11, 3e11, wx1, wy1);
    project_body(-45, 17, 123, b, 4e11, 3e11, wx2, wy2);
    EXPECT_EQ(wx1, wx2);
    EXPECT_EQ(wy1, wy2);
}

TEST(View, MapSetUpFaultsInOrder)
{
    // A size and its span both 0 give 0 / 0, an invalid operation; only one of them 0 gives a
    // division by zero. The tiny span overflows because 800 / 1e-320 exceeds the largest double.
    struct Case {
        std::int32_t w, h;
        double xs, ys;
        const char* expected;
    } cases[] = {
        {0, 600, 4e11, 4e11, "Floating point division by zero"},
        {0, 600, 0, 4e11, "Invalid floating point operation"},
        {800, 0, 4e11, 4e11, "Floating point division by zero"},
        {800, 0, 4e11, 0, "Invalid floating point operation"},
        {800, 600, 0, 4e11, "Floating point division by zero"},
        {800, 600, 4e11, 0, "Floating point division by zero"},
        // Width checked before height, height before xs.
        {0, 0, 0, 0, "Invalid floating point operation"},
        {800, 0, 0, 4e11, "Floating point division by zero"},
        {800, 600, 1e-320, 4e11, "Floating point overflow"},
    };
    for (const Case& c : cases) {
        TScreenMap map;
        EXPECT_EQ(fault_of([&] { setup_screen_map(map, 0, 0, c.w, c.h, 0, 0, c.xs, c.ys); }),
                  c.expected)
            << c.w << 'x' << c.h << " xs " << c.xs << " ys " << c.ys;
    }
}

TEST(View, ProjectionAndConversionFaults)
{
    const double inf = std::numeric_limits<double>::infinity();
    TBody b;
    // A marker value: still finding 7 after the first fault proves that wx was not written before
    // the division failed.
    double wx = 7, wy = 7;
    // Depth exactly -ys with X2 != 0: division by zero; wx keeps its value.
    b.pos = {1e11, 0, -4e11};
    EXPECT_EQ(fault_of([&] { project_body(0, 0, 0, b, 4e11, 4e11, wx, wy); }),
              "Floating point division by zero");
    EXPECT_EQ(wx, 7);
    // A body at the origin with ys 0: 0 / 0.
    b.pos = {0, 0, 0};
    EXPECT_EQ(fault_of([&] { project_body(0, 0, 0, b, 4e11, 0, wx, wy); }),
              "Invalid floating point operation");

    TScreenMap map;
    setup_screen_map(map, 0, 0, 800, 600, 0, 0, 4e11, 4e11);
    // Markers again, to show that a failed conversion leaves the column alone. 1e300 x 2e-9 is
    // finite, but far too large for an integer, so it faults like infinity.
    std::int32_t px = 1, py = 1;
    EXPECT_EQ(fault_of([&] { to_pixel(map, inf, 0, px, py); }), "Invalid floating point operation");
    EXPECT_EQ(fault_of([&] { to_pixel(map, 1e300, 0, px, py); }),
              "Invalid floating point operation");
    EXPECT_EQ(px, 1);
    // Beyond 32 bits the column wraps around: 2^32 + 5 pixels right of 0.
    to_pixel(map, (4294967301.5 - 400) / map.scale_x, 0, px, py);
    // 4294967301.5 truncates to 2^32 + 5, whose low 32 bits are 5. The added half keeps rounding
    // in the division and multiplication from slipping to the neighbouring integer.
    EXPECT_EQ(px, 5);
    EXPECT_EQ(py, 300);
}

} // namespace
} // namespace vx
