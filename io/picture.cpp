// SPDX-License-Identifier: MIT
#include "io/picture.h"

#include <charconv>

#include "draw/trail_colours.h"
#include "vexorbia_version.h"

namespace vx {

namespace {
// The shortest text that reads back as the same double.
std::string shortest(double v)
{
    // The longest shortest form of a double has 24 characters (-2.2250738585072014e-308), so the
    // buffer never runs out. to_chars writes no closing zero, so the string ends at the returned
    // pointer.
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
} // namespace

PngTexts picture_texts(std::int32_t width, std::int32_t height, const View& s)
{
    // The reals go through shortest() because std::to_string keeps six decimals and would turn
    // 1e-7 into 0.000000.
    const std::string view = "view: " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels, xs " + shortest(s.xs) + " m, ys " + shortest(s.ys) +
                             " m, ox " + std::to_string(s.ox) + ", oy " + std::to_string(s.oy) +
                             ", oz " + std::to_string(s.oz) + " degrees";
    return {{"Software", std::string("Vexorbia ") + program_version}, {"Description", view}};
}

std::vector<Rgb> ink_palette()
{
    std::vector<Rgb> palette;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop. Entry k must be ink k, as pixel bytes index the palette.
    for (int ink = 0; ink < 256; ++ink) {
        const TrailColour c = ink_colour(static_cast<std::uint8_t>(ink));
        palette.push_back({c.r, c.g, c.b});
    }
    return palette;
}

void write_picture(const Raster& raster, OutputFile& file, const View& view, bool colours)
{
    // An empty palette selects grey. write_png also commits the file, so callers must not do so
    // again.
    write_png(raster, file, picture_texts(raster.width(), raster.height(), view),
              colours ? ink_palette() : std::vector<Rgb>{});
}

void write_picture(const Raster& raster, const std::string& path, const View& view, bool colours)
{
    OutputFile file(path, NewFileMode::readable);
    write_picture(raster, file, view, colours);
}

} // namespace vx
