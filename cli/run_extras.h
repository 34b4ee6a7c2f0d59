// SPDX-License-Identifier: MIT
// The outputs of a run beyond the picture, the log and the trace: the energy
// over time and its plot, the frames of an animation, and the state and the
// system the run ends with. Each file is opened before the run, so that a
// path that cannot be written fails first, and written after it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/energy_trace.h"
#include "draw/raster.h"
#include "draw/svg_trails.h"
#include "io/output_file.h"
#include "io/png_file.h"
#include "sim/run.h"
#include "sim/surface_fan_out.h"

namespace vx::cli {

struct ExtraPaths {
    std::string energy_trace, plot, save_state, save_system; // empty: not asked for
    std::uint64_t every = 0;                                 // the trace's spacing (sample_spacing)
    std::uint64_t frames = 0;                                // 0: no frames
    std::string frame_png, frame_svg;                        // with %d, numbering the frame from 1
    bool colors = false;
    PngTexts png_texts;
};

// The pictures of `--frames N`: the trails drawn so far, at N moments of the
// run evenly spaced by its counter (frame k once k / N of the total is
// done); the frames a run never reached (it faulted or stopped) show what
// it drew, like the last.
class Frames {
public:
    Frames(const ExtraPaths& paths, std::int32_t width, std::int32_t height);
    // The surfaces the frames draw on.
    void add_surfaces(std::vector<DrawSurface*>& surfaces);
    // After a step: the frames whose moment has come.
    void at(double fraction);
    // After the run: every frame not written yet. Throws FileError.
    void finish();

private:
    void write(std::uint64_t k);

    ExtraPaths paths_;
    Raster raster_;
    std::optional<SvgTrails> svg_;
    std::uint64_t written_ = 0;
};

class RunExtras {
public:
    // Opens every output asked for; throws FileError.
    RunExtras(const ExtraPaths& paths, std::int32_t width, std::int32_t height);
    ~RunExtras();

    // Before the run: the energy trace's first sample. `surface` is what the
    // run draws into otherwise; the result draws there and into the frames.
    // `from` is the clock a continued run goes on from, null for a fresh run.
    DrawSurface& begin(const SystemState& s, DrawSurface& surface, const RunClock* from);
    // After each whole step of the run.
    void after_step(const RunProgress& p);
    // After the run: writes each output, naming on standard error any that
    // fails; the state only after a run that ended between two steps (else
    // a line says it is not written). A stop signal while writing leaves
    // the rest, named in `not_written`, as RunOutputs::write_all does.
    // Returns false when an output failed.
    bool write_all(const SystemState& s, const RunResult& result, bool whole, int stops_seen,
                   std::vector<std::string>& not_written);

private:
    ExtraPaths paths_;
    std::unique_ptr<OutputFile> energy_file_, plot_file_, state_file_, system_file_;
    std::unique_ptr<EnergyTrace> energy_;
    std::unique_ptr<Frames> frames_;
    std::unique_ptr<SurfaceFanOut> fan_out_;
    double base_ = 0; // the progress's elapsed before the first step
};

} // namespace vx::cli
