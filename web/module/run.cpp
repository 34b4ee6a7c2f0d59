// SPDX-License-Identifier: MIT
// The module's run: the system run on the page's drawing area in slices of
// bounded work, yielding to the page between them, with everything the
// command line can write of a run (the raster as PNG, the SVG trails, the
// drawing log, the trace, the state and the energy report), its kept path
// and the redraw of that path under another view.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <emscripten.h>

#include "cli/energy.h"
#include "cli/outputs.h"
#include "cli/trace.h"
#include "draw/draw_log.h"
#include "draw/raster.h"
#include "draw/svg_trails.h"
#include "io/output_file.h"
#include "io/picture.h"
#include "sim/path.h"
#include "sim/redraw.h"
#include "sim/run.h"
#include "sim/surface_fan_out.h"
#include "sim/system_edits.h"
#include "web/module/session.h"

// Hands the page a slice's end: it shows the picture and the progress and
// lets the browser run its events before the run goes on.
EM_ASYNC_JS(void, vx_page_slice, (), { await Module.onSlice(); });

namespace vx::web {

using namespace vx::cli;

namespace {

// Work between two yields, in pair terms (a step of n bodies is n * n of
// them plus n projections): some 30 ms on the page, whatever the system.
constexpr std::uint64_t slice_work = std::uint64_t{1} << 15;
// The kept path's memory on the page.
constexpr std::size_t page_path_budget = std::size_t{64} << 20;
const char* const trace_path = "/tmp/trace.csv";
const char* const picture_path = "/tmp/picture.png";

enum Want : int { colours = 1, log = 2, svg = 4, trace = 8, energy = 16 };

// Steps of a slice that costs per_step a step.
std::uint64_t steps_for(std::uint64_t per_step)
{
    return per_step == 0 || per_step >= slice_work ? 1 : slice_work / per_step;
}

std::uint64_t steps_a_slice(std::int32_t bodies)
{
    const std::uint64_t n = bodies > 0 ? static_cast<std::uint64_t>(bodies) : 0;
    return steps_for(n * n + n);
}

// What a run or redraw draws into.
struct Drawing {
    Drawing(std::int32_t w, std::int32_t h, int wants) : raster(w, h), wants(wants)
    {
        raster.set_body_inks(wants & colours);
        std::vector<DrawSurface*> surfaces{&raster};
        if (wants & log) {
            log_surface = std::make_unique<DrawLog>(w, h, log_text);
            surfaces.push_back(log_surface.get());
        }
        if (wants & svg) {
            svg_surface = std::make_unique<SvgTrails>(w, h);
            surfaces.push_back(svg_surface.get());
        }
        fan_out = std::make_unique<SurfaceFanOut>(surfaces);
    }
    Raster raster;
    int wants;
    std::ostringstream log_text;
    std::unique_ptr<DrawLog> log_surface;
    std::unique_ptr<SvgTrails> svg_surface;
    std::unique_ptr<SurfaceFanOut> fan_out;
    View view;
};

class PageObserver : public RunObserver {
public:
    PageObserver(std::uint64_t slice, Trace* trace) : slice_(slice), trace_(trace) {}

    bool keep_going(const RunProgress& p) override
    {
        reached = true;
        progress = p;
        if (trace_)
            trace_->after_step(p.steps_done);
        if (++since_ >= slice_ && !stop.load()) {
            since_ = 0;
            ++slices;
            vx_page_slice();
        }
        return !stop.load();
    }
    const std::atomic<bool>* stop_flag() const override { return &stop; }

    RunProgress progress;
    bool reached = false; // keep_going was called: at least one step ran
    std::atomic<bool> stop{false};
    std::uint64_t slices = 0;

private:
    std::uint64_t slice_;
    std::uint64_t since_ = 0;
    Trace* trace_;
};

// The run under way or last made, and what it left.
struct Session {
    std::unique_ptr<Drawing> drawing;
    std::unique_ptr<OutputFile> trace_file;
    std::unique_ptr<Trace> trace;
    std::unique_ptr<PageObserver> observer;
    KeptPath path;
    SystemState start;
    View run_view;
    bool has_run = false;
    std::string trace_text, energy_text, state_text;
    Invariants before;
    std::uint64_t slice = 1;
};

Session session;

std::string file_bytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The command line's --state lines.
std::string state_lines(const SystemState& s)
{
    std::ostringstream out;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        cli::print_to(out, "body %d %d %.17g %.17g %.17g %.17g %.17g %.17g\n", i + 1,
                      b.active ? 1 : 0, b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z);
    }
    return out.str();
}

bool can_redraw()
{
    const KeptPath::End end = session.path.end();
    return session.has_run && end != KeptPath::End::over_budget && end != KeptPath::End::none;
}

// How a run or redraw ended, for the page: 0 whole, 1 stopped, 2 faulted or
// refused (the message in vx_last_error), 3 drawn only in part (a redraw
// whose path ends before a run under its view would).
enum Ending : int { whole = 0, stopped = 1, faulted = 2, partial = 3 };

} // namespace
} // namespace vx::web

using namespace vx;
using namespace vx::web;
using namespace vx::cli;

extern "C" {

// Steps between two yields for a system of n bodies.
EMSCRIPTEN_KEEPALIVE std::uint32_t vx_slice_steps(std::int32_t bodies)
{
    return static_cast<std::uint32_t>(steps_a_slice(bodies));
}

// Makes the drawing of a run on a w x h area (wants: 1 body colours, 2 the
// drawing log, 4 the SVG trails, 8 the trace, 16 the energy report).
EMSCRIPTEN_KEEPALIVE int vx_run_prepare(std::int32_t w, std::int32_t h, int wants)
{
    return guarded([&] {
        Session& r = session;
        r.observer.reset();
        r.trace.reset();
        r.trace_file.reset();
        r.drawing = std::make_unique<Drawing>(w, h, wants);
        r.drawing->view = view_of(state());
        r.trace_text.clear();
        r.energy_text.clear();
        r.state_text.clear();
        if (wants & trace) {
            r.trace_file = std::make_unique<OutputFile>(trace_path, NewFileMode::readable);
            r.trace = std::make_unique<Trace>(*r.trace_file, state(), 0);
        }
        r.slice = steps_a_slice(state().body_count);
        r.observer = std::make_unique<PageObserver>(r.slice, r.trace.get());
        r.start = copy_state(state());
        r.run_view = view_of(state());
    });
}

// Runs what vx_run_prepare made ready; asynchronous (it yields between
// slices). Returns an Ending.
EMSCRIPTEN_KEEPALIVE int vx_run()
{
    Session& r = session;
    SystemState& s = state();
    bool cancelled = false;
    int ending = guarded([&] {
        if (r.drawing->wants & energy)
            r.before = invariants(s, true, &r.observer->stop);
        cancelled =
            run_keeping_path(s, *r.drawing->fan_out, r.path, r.observer.get(), page_path_budget)
                .cancelled;
    })
                     ? (cancelled ? stopped : whole)
                     : faulted;
    r.has_run = true;
    const bool reported = guarded([&] {
        if (r.trace) {
            r.trace->finish();
            r.trace_text = file_bytes(trace_path);
        }
        r.state_text = state_lines(s);
        if (r.drawing->wants & energy) {
            // A fault before the first step leaves no end to compare, as in the CLI.
            const bool no_step = ending == faulted && !r.observer->reached;
            const Invariants after =
                no_step ? Invariants{} : invariants(s, false, &r.observer->stop);
            std::ostringstream out, warnings;
            print_energy(r.before, no_step ? nullptr : &after, out, warnings);
            r.energy_text = out.str() + warnings.str();
        }
    });
    return reported ? ending : faulted;
}

// Asks the run under way to stop before its next body moves.
EMSCRIPTEN_KEEPALIVE void vx_stop()
{
    if (session.observer)
        session.observer->stop = true;
}

// The run's progress: whole steps, share done (0 .. 1), slices yielded and
// the steps of a slice.
EMSCRIPTEN_KEEPALIVE double vx_steps_done()
{
    return session.observer ? static_cast<double>(session.observer->progress.steps_done) : 0;
}
EMSCRIPTEN_KEEPALIVE double vx_fraction()
{
    return session.observer ? session.observer->progress.fraction() : 0;
}
EMSCRIPTEN_KEEPALIVE double vx_slices()
{
    return session.observer ? static_cast<double>(session.observer->slices) : 0;
}
EMSCRIPTEN_KEEPALIVE double vx_run_slice() { return static_cast<double>(session.slice); }

// The picture: width x height bytes, row by row (255 white, 0 black, or a
// body's ink with colours, shown through vx_palette).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vx_pixels()
{
    return session.drawing ? session.drawing->raster.pixels() : nullptr;
}
EMSCRIPTEN_KEEPALIVE std::int32_t vx_width()
{
    return session.drawing ? session.drawing->raster.width() : 0;
}
EMSCRIPTEN_KEEPALIVE std::int32_t vx_height()
{
    return session.drawing ? session.drawing->raster.height() : 0;
}
// 256 colours of three bytes: what each ink byte shows.
EMSCRIPTEN_KEEPALIVE const char* vx_palette()
{
    std::string bytes;
    for (const Rgb& c : ink_palette()) {
        bytes.push_back(static_cast<char>(c.r));
        bytes.push_back(static_cast<char>(c.g));
        bytes.push_back(static_cast<char>(c.b));
    }
    return give(bytes);
}

// The outputs of the last run or redraw, as the command line writes them;
// the PNG's bytes counted by vx_given_size.
EMSCRIPTEN_KEEPALIVE const char* vx_png()
{
    const Drawing& d = *session.drawing;
    if (!guarded([&] { write_picture(d.raster, picture_path, d.view, d.wants & colours); }))
        return nullptr;
    return give(file_bytes(picture_path));
}
EMSCRIPTEN_KEEPALIVE const char* vx_svg()
{
    const Drawing& d = *session.drawing;
    return give(d.svg_surface ? d.svg_surface->svg(d.wants & colours) : std::string());
}
EMSCRIPTEN_KEEPALIVE const char* vx_log() { return give(session.drawing->log_text.str()); }
EMSCRIPTEN_KEEPALIVE const char* vx_trace() { return give(session.trace_text); }
EMSCRIPTEN_KEEPALIVE const char* vx_energy() { return give(session.energy_text); }
EMSCRIPTEN_KEEPALIVE const char* vx_state() { return give(session.state_text); }

// The kept path can draw the system as it stands under any view: it has
// positions, and bodies, dt and steps are those the run started from.
EMSCRIPTEN_KEEPALIVE int vx_path_stands_for_run()
{
    return can_redraw() && same_motion(session.start, state());
}
// Whether the kept path was cut short by a stop.
EMSCRIPTEN_KEEPALIVE int vx_path_cancelled()
{
    return session.path.end() == KeptPath::End::cancelled;
}

// The view the last run was made with.
EMSCRIPTEN_KEEPALIVE double vx_run_view_real(int which)
{
    return which == 0 ? session.run_view.xs : session.run_view.ys;
}
EMSCRIPTEN_KEEPALIVE std::int32_t vx_run_view_angle(int axis)
{
    const View& v = session.run_view;
    return axis == 0 ? v.ox : axis == 1 ? v.oy : v.oz;
}

// The kept path drawn again under the view of the state as it stands, on a
// new w x h drawing: no physics, one projection a position, yielding as a
// run does (a step of n bodies counted as n pair terms); vx_stop stops it.
// Asynchronous; returns an Ending.
EMSCRIPTEN_KEEPALIVE int vx_redraw(std::int32_t w, std::int32_t h, int wants)
{
    Session& r = session;
    bool complete = false, cancelled = false;
    const bool drawn = guarded([&] {
        auto d = std::make_unique<Drawing>(w, h, wants);
        d->view = view_of(state());
        r.drawing = std::move(d);
        r.observer = std::make_unique<PageObserver>(
            steps_for(static_cast<std::uint64_t>(r.path.body_count())), nullptr);
        const RedrawResult result =
            redraw(r.path, r.drawing->view, *r.drawing->fan_out, r.observer.get());
        complete = result.complete;
        cancelled = result.cancelled;
    });
    return !drawn ? faulted : cancelled ? stopped : complete ? whole : partial;
}

} // extern "C"
