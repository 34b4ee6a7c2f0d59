// Writes a raster as an 8-bit greyscale PNG (libpng stays inside), through
// AtomicFile.
#pragma once

#include <string>

#include "draw/raster.h"

namespace vx {

// Throws FileError naming the path and the reason on failure.
void write_png(const Raster& raster, const std::string& path);

} // namespace vx
