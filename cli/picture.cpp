/*
 * Builds the data that goes with a picture's pixels: text entries recording the program version
 * and the view settings, and a table turning each ink number into its colour.
 */
#include "cli/picture.h"

#include "cli/summary.h"
#include "draw/trail_colours.h"
#include "vexorbia_version.h"

namespace vx::cli {

PngTexts picture_texts(Size size, const SystemState& s)
{
    const std::string view = "view: " + std::to_string(size.w) + "x" + std::to_string(size.h) +
                             " pixels, xs " + real_text(s.xs) + " m, ys " + real_text(s.ys) +
                             " m, ox " + std::to_string(s.ox) + ", oy " + std::to_string(s.oy) +
                             ", oz " + std::to_string(s.oz) + " degrees";
    return {{"Software", std::string("vexorbia-cli ") + program_version}, {"Description", view}};
}

std::vector<Rgb> ink_palette()
{
    std::vector<Rgb> palette;
    // The position in the palette is the ink number, so the order matters. The counter is an int
    // because an 8-bit one would wrap before reaching 256.
    for (int ink = 0; ink < 256; ++ink) {
        const TrailColour c = ink_colour(static_cast<std::uint8_t>(ink));
        palette.push_back({c.r, c.g, c.b});
    }
    return palette;
}

} // namespace vx::cli
