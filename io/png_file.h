// Writes a raster as an 8-bit greyscale PNG (libpng stays inside) to an
// output file.
#pragma once

#include <string>

#include "draw/raster.h"
#include "io/output_file.h"

namespace vx {

// Writes and commits the output; throws FileError naming the output and the
// reason on failure.
void write_png(const Raster& raster, OutputFile& file);

} // namespace vx
