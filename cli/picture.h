// What the command line's pictures carry besides their pixels: the PNG's
// text chunks (program, version and view) and the palette of the
// trail inks for --colors.
#pragma once

#include <string>
#include <vector>

#include "cli/size.h"
#include "io/png_file.h"
#include "sim/body.h"

namespace vx::cli {

// Software "vexorbia-cli <version>" and Description (the drawing area and
// the view settings). Nothing names the file, so a picture depends only on
// what was drawn and how.
PngTexts picture_texts(Size size, const SystemState& s);

// 256 colours: each raster ink as draw/trail_colours.h shows it.
std::vector<Rgb> ink_palette();

} // namespace vx::cli
