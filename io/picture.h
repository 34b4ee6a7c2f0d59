// SPDX-License-Identifier: MIT
// What the programs' pictures carry besides their pixels: the PNG's text
// chunks (program, version and view) and the palette of the trail inks for
// pictures in colour. The window and the CLI write the same files for the
// same system and view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draw/raster.h"
#include "io/output_file.h"
#include "io/png_file.h"
#include "sim/path.h"

namespace vx {

// Software "Vexorbia <version>" and Description (the drawing area and the
// view settings). Nothing names the file, so a picture depends only on what
// was drawn and how.
PngTexts picture_texts(std::int32_t width, std::int32_t height, const View& view);

// 256 colours: each raster ink as draw/trail_colours.h shows it.
std::vector<Rgb> ink_palette();

// The raster as the programs save it: grey, or paletted when `colours`,
// with picture_texts for the view it was drawn under. Throws FileError.
void write_picture(const Raster& raster, OutputFile& file, const View& view, bool colours);
void write_picture(const Raster& raster, const std::string& path, const View& view, bool colours);

} // namespace vx
