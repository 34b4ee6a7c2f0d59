// SPDX-License-Identifier: MIT
// Writes PNG files to an output file (libpng stays inside): a raster as
// 8-bit grey, or as a paletted image whose bytes index a palette, and RGB
// images; each with tEXt chunks ahead of the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "draw/raster.h"
#include "io/output_file.h"

namespace vx {

// tEXt chunks: keyword (1 to 79 Latin-1 letters) and text, in this order.
using PngTexts = std::vector<std::pair<std::string, std::string>>;

struct Rgb {
    std::uint8_t r, g, b;
};

// The raster in grey; with a palette (up to 256 colours), as a paletted
// image: pixel byte k shows palette[k]. Writes and commits the output;
// throws FileError naming the output and the reason on failure.
void write_png(const Raster& raster, OutputFile& file, const PngTexts& texts = {},
               const std::vector<Rgb>& palette = {});

// An RGB image, width x height pixels of three bytes, row by row.
void write_rgb_png(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& rgb,
                   OutputFile& file, const PngTexts& texts = {});

} // namespace vx
