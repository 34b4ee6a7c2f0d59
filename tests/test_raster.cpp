// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "draw/draw_log.h"
#include "draw/svg_trails.h"
#include "draw/raster.h"

namespace vx {
namespace {

// The image as text rows: '#' black, '.' white.
std::string picture(const Raster& r)
{
    std::string out;
    for (std::int32_t y = 0; y < r.height(); ++y) {
        // Any ink other than black also becomes a dot, so this picture suits only tests that draw
        // in black.
        for (std::int32_t x = 0; x < r.width(); ++x)
            out += r.pixel(x, y) == Raster::black ? '#' : '.';
        out += '\n';
    }
    return out;
}

TEST(Raster, LinesLeaveOutTheirEndPixel)
{
    // In the steep case x goes from 1 to 2 over three rows: 1, 1.33 and 1.67 round to columns 1, 1
    // and 2, and the end at (2,3) stays white. In the last case the x distance is 4000000000, more
    // than 32 signed bits hold, yet the row must still be filled.
    struct Case {
        const char* name;
        std::int32_t x0, y0, x1, y1;
        const char* expected;
    } cases[] = {
        {"to the current position", 2, 2, 2, 2, ".....\n.....\n.....\n.....\n"},
        {"one step right", 1, 1, 2, 1, ".....\n.#...\n.....\n.....\n"},
        {"horizontal", 0, 0, 4, 0, "####.\n.....\n.....\n.....\n"},
        {"leftwards", 4, 3, 0, 3, ".....\n.....\n.....\n.####\n"},
        {"diagonal", 0, 0, 3, 3, "#....\n.#...\n..#..\n.....\n"},
        {"steep", 1, 0, 2, 3, ".#...\n.#...\n..#..\n.....\n"},
        {"shallow", 0, 1, 4, 2, ".....\n##...\n..##.\n.....\n"},
        {"off the image, clipped", -3, 1, 8, 1, ".....\n#####\n.....\n.....\n"},
        {"far off the image", -2000000000, 2, 2000000000, 2, ".....\n.....\n#####\n.....\n"},
    };
    for (const Case& c : cases) {
        Raster r(5, 4);
        r.move_to(c.x0, c.y0);
        r.line_to(c.x1, c.y1);
        EXPECT_EQ(picture(r), c.expected) << c.name;
    }
}

TEST(Raster, NextLineDrawsThePreviousEnd)
{
    Raster r(5, 3);
    r.move_to(0, 1);
    r.line_to(2, 1);
    // Starts at (2,1), where the line before stopped without drawing, so pixels 2 and 3 are added
    // without a gap and pixel 4 stays white.
    r.line_to(4, 1);
    EXPECT_EQ(picture(r), ".....\n####.\n.....\n");
    r.repaint_now();
    EXPECT_EQ(picture(r), ".....\n.....\n.....\n");
}

TEST(DrawLog, OneLinePerOperation)
{
    std::ostringstream out;
    DrawLog log(800, 600, out);
    log.repaint_now();
    log.move_to(661, 300);
    log.line_to(660, 299);
    // Coordinates are logged as given, even outside the 800 by 600 surface and at the largest
    // 32-bit value.
    log.move_to(-5, 2147483647);
    EXPECT_EQ(out.str(), "clear 800 600\nmove 661 300\nline 660 299\nmove -5 2147483647\n");
}

TEST(SvgTrails, JoinsConnectedLinesIntoPolylines)
{
    SvgTrails svg(10, 10);
    svg.repaint_now();
    // Two trails interleaved as a run draws them, with a zero-length line
    // and a gap in the second.
    svg.move_to(1, 1);
    svg.line_to(2, 1);
    svg.move_to(5, 5);
    svg.line_to(5, 6);
    // Returns to the end of the first trail, so drawing goes on in its polyline although another
    // was drawn in between. The zero-length line that follows adds no second 2,1 to the points.
    svg.move_to(2, 1);
    svg.line_to(2, 1);
    svg.move_to(5, 6);
    svg.line_to(5, 7);
    svg.move_to(2, 1);
    svg.line_to(3, 2);
    svg.move_to(8, 8);
    svg.line_to(8, 7);
    const auto& lines = svg.polylines();
    ASSERT_EQ(lines.size(), 3u);
    const auto text = svg.svg();
    EXPECT_NE(text.find("<polyline points=\"1,1 2,1 3,2\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<polyline points=\"5,5 5,6 5,7\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<polyline points=\"8,8 8,7\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("width=\"10\" height=\"10\""), std::string::npos);
}

TEST(SvgTrails, OneGroupPerBodyInItsColour)
{
    SvgTrails svg(10, 10);
    svg.repaint_now();
    // Body 2's line starts where body 0's ends: it joins no polyline of
    // body 0's.
    svg.select_trail(0);
    svg.move_to(1, 1);
    svg.line_to(2, 1);
    svg.select_trail(2);
    svg.move_to(2, 1);
    svg.line_to(3, 3);
    // Trail 0 resumes at its own end, (2,1), although body 2 has since started a line from the
    // same point.
    svg.select_trail(0);
    svg.move_to(2, 1);
    svg.line_to(2, 2);
    svg.select_trail(1);
    svg.move_to(4, 4);
    svg.line_to(4, 4); // draws nothing
    ASSERT_EQ(svg.polylines().size(), 2u);
    // The two groups are matched as one string, which also proves that no group stands between
    // them for body 1, whose only line had no length. Trails count from 0 and ids from 1, so trail
    // 2 becomes body-3.
    const std::string groups =
        "<g id=\"body-1\">\n<polyline points=\"1,1 2,1 2,2\"/>\n</g>\n"
        "<g id=\"body-3\">\n<polyline points=\"2,1 3,3\"/>\n</g>\n";
    EXPECT_NE(svg.svg().find(groups), std::string::npos) << svg.svg();
    EXPECT_NE(svg.svg(true).find("<g id=\"body-3\" stroke=\"#2ca02c\">"), std::string::npos);
    EXPECT_NE(svg.svg(true).find("<g id=\"body-1\" stroke=\"#1f77b4\">"), std::string::npos);
}

TEST(Raster, InksAreSetOrTakenFromTheBody)
{
    Raster r(8, 4);
    r.move_to(1, 1);
    r.line_to(3, 1);
    r.set_ink(7);
    r.move_to(1, 2);
    r.line_to(3, 2);
    r.select_trail(4); // body inks off: the ink stays
    r.move_to(1, 3);
    r.line_to(2, 3);
    // From here selecting a trail also sets the ink. It has to come before the selection, as the
    // earlier select_trail(4) left ink 7 in place.
    r.set_body_inks(true);
    r.select_trail(12);
    r.move_to(5, 1);
    r.line_to(6, 1);
    EXPECT_EQ(r.pixel(1, 1), Raster::black);
    EXPECT_EQ(r.pixel(2, 2), 7);
    EXPECT_EQ(r.pixel(1, 3), 7);
    EXPECT_EQ(r.pixel(5, 1), trail_ink(12));
    EXPECT_EQ(trail_ink(12), 3);
    EXPECT_EQ(r.pixel(6, 1), Raster::white);
}

} // namespace
} // namespace vx
