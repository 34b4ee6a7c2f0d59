// SPDX-License-Identifier: MIT
// The plot of `run --plot`: the relative energy drift of an energy trace
// against time, with labelled axes and five ticks on each, as SVG or PNG
// (by the path's extension), drawn by the program itself.
#pragma once

#include <string>
#include <vector>

#include "cli/energy_trace.h"
#include "draw/raster.h"
#include "io/output_file.h"

namespace vx {

// Whether a --plot path names a picture the plot can be: .svg or .png.
bool plot_path_known(const std::string& path);

// The plot as an SVG document.
std::string drift_plot_svg(const std::vector<EnergySample>& samples);

// The plot drawn on a raster (black on white), the same layout as the SVG
// with the labels in the program's own 5x7 letters.
Raster drift_plot_raster(const std::vector<EnergySample>& samples);

// Writes the plot into `out`, opened for `path` (.svg or .png by its
// extension), and puts it in place; throws FileError.
void write_drift_plot(OutputFile& out, const std::string& path,
                      const std::vector<EnergySample>& samples);

} // namespace vx
