// SPDX-License-Identifier: MIT
#include "cli/run_extras.h"

#include <cmath>
#include <functional>
#include <iostream>

#include "cli/plot.h"
#include "cli/progress.h"
#include "cli/state_file.h"
#include "cli/views.h"
#include "io/picture.h"
#include "io/system_file.h"

namespace vx::cli {

// Produces a run's extra outputs: numbered pictures while it goes, then the energy file, drift
// plot, state file and system file once it is over. RunExtras opens the four files in its
// constructor, joins the frames' surfaces to the caller's in begin(), passes progress on in
// after_step() and writes the rest in write_all(). The calls must come in that order, since
// begin() creates the energy trace that the later two use.
Frames::Frames(const ExtraPaths& paths, std::int32_t width, std::int32_t height)
    : paths_(paths), raster_(width, height)
{
    raster_.set_body_inks(paths.colors);
    if (!paths.frame_svg.empty())
        svg_.emplace(width, height);
}

void Frames::add_surfaces(std::vector<DrawSurface*>& surfaces)
{
    surfaces.push_back(&raster_);
    if (svg_)
        surfaces.push_back(&*svg_);
}

// With 4 frames and a fraction of 0.55, the product 2.2 reaches frames 1 and 2 but not 3, so one
// long step can write several. Frame 4 is left to finish() even at a fraction of 1.
void Frames::at(double fraction)
{
    // Frame k's moment: fraction >= k / N, the last kept for the end.
    while (written_ + 1 < paths_.frames &&
           fraction * static_cast<double>(paths_.frames) >= static_cast<double>(written_ + 1))
        write(written_ + 1);
}

void Frames::finish()
{
    while (written_ < paths_.frames)
        write(written_ + 1);
}

void Frames::write(std::uint64_t k)
{
    const int n = static_cast<int>(k);
    if (!paths_.frame_png.empty()) {
        OutputFile out(numbered_path(paths_.frame_png, n), NewFileMode::readable);
        write_png(raster_, out, paths_.png_texts,
                  paths_.colors ? ink_palette() : std::vector<Rgb>{});
    }
    if (svg_)
        write_file_atomically(numbered_path(paths_.frame_svg, n), svg_->svg(paths_.colors),
                              NewFileMode::readable);
    // Advanced only after both pictures are written: if either throws, k is still the next frame
    // due.
    written_ = k;
}

RunExtras::RunExtras(const ExtraPaths& paths, std::int32_t width, std::int32_t height)
    : paths_(paths)
{
    const auto open = [](const std::string& path) {
        return path.empty() ? nullptr
                            : std::make_unique<OutputFile>(path, NewFileMode::readable,
                                                           InterruptCatcher::stop_flag());
    };
    energy_file_ = open(paths.energy_trace);
    plot_file_ = open(paths.plot);
    state_file_ = open(paths.save_state);
    system_file_ = open(paths.save_system);
    if (paths.frames > 0)
        frames_ = std::make_unique<Frames>(paths, width, height);
}

RunExtras::~RunExtras() = default;

// The result is either the caller's surface or the fan-out owned here, so this object must outlive
// the drawing.
DrawSurface& RunExtras::begin(const SystemState& s, DrawSurface& surface, const RunClock* from)
{
    // Where the progress stands before a continued run's first step, as
    // RunProgress::elapsed counts it.
    if (from)
        base_ = s.dt > 0 && s.dt < 1 ? static_cast<double>(from->steps_done) * s.dt
                                     : static_cast<double>(from->elapsed);
    // The plot is drawn from the trace's samples, so --plot alone needs a trace too, then with a
    // null file.
    if (energy_file_ || plot_file_)
        energy_ = std::make_unique<EnergyTrace>(energy_file_.get(), s, paths_.every);
    if (!frames_)
        return surface;
    std::vector<DrawSurface*> surfaces{&surface};
    frames_->add_surfaces(surfaces);
    fan_out_ = std::make_unique<SurfaceFanOut>(surfaces);
    return *fan_out_;
}

void RunExtras::after_step(const RunProgress& p)
{
    if (energy_)
        energy_->after_step(p.steps_done);
    if (!frames_)
        return;
    // The share of this part done: a continued run's frames span it alone.
    RunProgress part = p;
    // For a run continued from 5 towards 10, an elapsed of 7.5 becomes 2.5 out of 5: half the
    // frames are due, not three quarters.
    part.elapsed -= base_;
    part.total -= base_;
    frames_->at(part.fraction());
}

bool RunExtras::write_all(const SystemState& s, const RunResult& result, bool whole, int stops_seen,
                          std::vector<std::string>& not_written)
{
    bool all = true;
    const auto attempt = [&](const std::string& name, const std::function<void()>& write) {
        // Stops already counted in stops_seen, such as the one that ended the run, do not block
        // the writing; only a further one does.
        if (InterruptCatcher::count() > stops_seen) {
            not_written.push_back(name);
            return;
        }
        try {
            write();
        } catch (const ReaderGone&) {
            // Counts as a failure but prints nothing, unlike a FileError.
            all = false;
        } catch (const FileError& e) {
            std::cerr << "vexorbia-cli: " << e.what() << '\n';
            all = false;
        }
    };
    if (frames_)
        attempt("the frames", [&] { frames_->finish(); });
    if (energy_file_)
        attempt(energy_file_->name(), [&] { energy_->finish(); });
    if (plot_file_)
        attempt(plot_file_->name(),
                [&] { write_drift_plot(*plot_file_, paths_.plot, energy_->samples()); });
    // A state skipped because the run did not end whole leaves the result true.
    if (state_file_) {
        if (whole) {
            attempt(state_file_->name(), [&] {
                state_file_->write(state_file_text(s, result.clock));
                state_file_->commit();
            });
        } else {
            // The run's own exit code says how it ended.
            std::cerr << "vexorbia-cli: " << state_file_->name()
                      << ": not written: the run did not end between two steps\n";
        }
    }
    // Written even when whole is false, unlike the state.
    if (system_file_)
        attempt(system_file_->name(), [&] {
            system_file_->write(system_file_text(final_system(s)));
            system_file_->commit();
        });
    return all;
}

} // namespace vx::cli
