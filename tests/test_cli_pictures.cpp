// SPDX-License-Identifier: MIT
// vexorbia-cli's PNG read back: the grey picture is the same bytes as before
// it carried text chunks (tests/data holds that file), the chunks name the
// program, version and view, and --colors gives each trail its body's
// colour from the fixed palette.
#include <gtest/gtest.h>

#include <png.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "draw/trail_colours.h"
#include "tests/support/cli_process.h"
#include "tests/support/temp_dir.h"

namespace {

std::string read(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::uint32_t be32(const std::string& b, std::size_t at)
{
    return std::uint32_t{static_cast<unsigned char>(b[at])} << 24 |
           std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8 |
           std::uint32_t{static_cast<unsigned char>(b[at + 3])};
}

// The PNG without its tEXt chunks, and the texts they held.
std::string without_texts(const std::string& png, std::map<std::string, std::string>& texts)
{
    std::string out = png.substr(0, 8);
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        const std::size_t whole = 12 + length;
        if (type == "tEXt") {
            const std::string data = png.substr(at + 8, length);
            const std::size_t nul = data.find('\0');
            texts[data.substr(0, nul)] = data.substr(nul + 1);
        } else {
            out += png.substr(at, whole);
        }
        at += whole;
    }
    return out;
}

class Pictures : public vx::TempDirTest {};

TEST_F(Pictures, GreyPngIsTheOldPictureWithTextChunks)
{
    const std::string path = (dir / "grey.png").string();
    ASSERT_EQ(vx::run_cli("run --png " + path).status, 0);
    std::map<std::string, std::string> texts;
    EXPECT_EQ(without_texts(read(path), texts), read(VEXORBIA_DATA "/default-800x600-grey.png"));
    EXPECT_EQ(texts["Software"], std::string("Vexorbia ") + VEXORBIA_VERSION);
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts["Description"],
              "view: 800x600 pixels, xs 4e+11 m, ys 4e+11 m, ox -45, oy -45, oz 0 degrees");
}

TEST_F(Pictures, ColoursFollowTheBodies)
{
    const std::string path = (dir / "colours.png").string();
    ASSERT_EQ(vx::run_cli("run --colors --png " + path).status, 0);
    const std::string bytes = read(path);
    EXPECT_EQ(bytes[25], 3) << "colour type: paletted";

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 800u);
    const auto at = [&](int x, int y) {
        const png_byte* p = &rgb[(static_cast<std::size_t>(y) * 800 + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto colour = [](vx::TrailColour c) { return std::array<int, 3>{c.r, c.g, c.b}; };
    // The planet's first line starts at (661, 300).
    EXPECT_EQ(at(661, 300), colour(vx::trail_colours[1]));
    // Nothing but white and the two bodies' colours.
    std::set<std::array<int, 3>> seen;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            seen.insert(at(x, y));
    EXPECT_EQ(seen,
              (std::set<std::array<int, 3>>{
                  {255, 255, 255}, colour(vx::trail_colours[0]), colour(vx::trail_colours[1])}));
}

} // namespace
