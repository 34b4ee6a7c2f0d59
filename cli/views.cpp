// SPDX-License-Identifier: MIT
#include "cli/views.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/exit_status.h"
#include "cli/outputs.h"
#include "cli/progress.h"
#include "cli/run_command.h"
#include "cli/usage.h"
#include "sim/fp.h"
#include "sim/out_of_memory.h"
#include "sim/redraw.h"
#include "sim/surface.h"

namespace vx::cli {

namespace {

// The whole text as one number; a leading '+' is allowed, as the system
// file writes "+INF".
template <class T>
bool read_whole(std::string_view text, T& value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// Where a run or a redraw left the motion: after `steps` whole steps, and
// for a fault inside a step with the active bodies below `cut` moved in
// the next one. Two runs that end alike leave the same bodies.
struct Ending {
    bool fault = false;
    bool cancelled = false;
    std::uint64_t steps = 0;
    std::int32_t cut = -1;
    bool operator==(const Ending&) const = default;
};

// Notes how a run ends on its way to the run's own observer; without one,
// it stops at Ctrl-C.
class EndingNote : public RunObserver {
public:
    explicit EndingNote(RunObserver* forward) : forward_(forward) {}

    bool keep_going(const RunProgress& p) override
    {
        ending.steps = p.steps_done;
        return forward_ ? forward_->keep_going(p) : !InterruptCatcher::interrupted();
    }
    const std::atomic<bool>* stop_flag() const override
    {
        return forward_ ? forward_->stop_flag() : nullptr;
    }
    void step_cut_short(const RunProgress& p, std::int32_t body) override
    {
        ending.steps = p.steps_done;
        ending.cut = body;
        if (forward_)
            forward_->step_cut_short(p, body);
    }
    void ended(const RunResult& r)
    {
        ending.steps = r.steps;
        ending.cancelled = r.cancelled;
    }

    Ending ending;

private:
    RunObserver* forward_;
};

// The most memory the first view's trace copy may take: a default trace
// of 10 bodies (10001 rows, about 15 MB) fits; a longer one is dropped and
// the later views with a trace run afresh.
constexpr std::size_t trace_copy_limit = std::size_t{64} << 20;

// What the first view's run left: its path, how it ended, its bodies, its
// trace as written and its drawing size.
struct KeptRun {
    KeptPath path;
    std::optional<TraceBytes> trace;
    Ending ending;
    std::vector<TBody> bodies;
    std::int32_t width = 0, height = 0;
    double xs = 0, ys = 0; // the file's own

    void keep_bodies(const SystemState& s)
    {
        bodies.assign(s.bodies.data(), s.bodies.data() + std::max(s.body_count, 0));
    }
    void give_bodies(SystemState& s) const
    {
        std::copy(bodies.begin(), bodies.end(), s.bodies.data());
    }
};

// The view in place of the file's: the angles, and xs and ys when given.
void apply_view(SystemState& s, const ViewArg& view)
{
    s.xs = view.xs.value_or(s.xs);
    s.ys = view.ys.value_or(s.ys);
    s.ox = view.ox;
    s.oy = view.oy;
    s.oz = view.oz;
}

// A real run with the view.
class FreshRun : public ViewDraw {
public:
    RunResult draw(SystemState& s, DrawSurface& surface, RunObserver& observer,
                   const StepOptions& options) override
    {
        return run_simulation(s, surface, &observer, options);
    }
};

// The first view: a real run that keeps its path.
class KeepingRun : public ViewDraw {
public:
    explicit KeepingRun(KeptRun& kept) : kept_(kept) {}
    RunResult draw(SystemState& s, DrawSurface& surface, RunObserver& observer,
                   const StepOptions& options) override
    {
        kept_.width = surface.width();
        kept_.height = surface.height();
        EndingNote note(&observer);
        try {
            const RunResult r =
                run_keeping_path(s, surface, kept_.path, &note, default_path_budget, options);
            note.ended(r);
            kept_.ending = note.ending;
            kept_.keep_bodies(s);
            return r;
        } catch (const FloatingPointError&) {
            note.ending.fault = true;
            kept_.ending = note.ending;
            kept_.keep_bodies(s);
            throw;
        }
    }

private:
    KeptRun& kept_;
};

// A redraw of the kept path; with `moved`, the bodies end where the kept
// run left them (for a view known to end as that run did).
class Redraw : public ViewDraw {
public:
    Redraw(const KeptRun& kept, bool moved) : kept_(kept), moved_(moved) {}
    RunResult draw(SystemState& s, DrawSurface& surface, RunObserver& observer,
                   const StepOptions&) override
    {
        try {
            const RedrawResult r = redraw(kept_.path, view_of(s), surface, &observer);
            if (moved_ && !r.cancelled)
                kept_.give_bodies(s);
            return RunResult{r.steps, r.cancelled};
        } catch (const FloatingPointError&) {
            if (moved_)
                kept_.give_bodies(s);
            throw;
        }
    }

private:
    const KeptRun& kept_;
    bool moved_;
};

// Whether a run with the view leaves the bodies as the kept run did: a
// redraw that draws nothing tells, at a fraction of a run's cost.
bool ends_as_kept(const KeptRun& kept, const View& view)
{
    NullSurface none(kept.width, kept.height);
    EndingNote note(nullptr);
    try {
        const RedrawResult r = redraw(kept.path, view, none, &note);
        if (!r.complete)
            return false;
        note.ended(RunResult{r.steps, r.cancelled});
    } catch (const FloatingPointError&) {
        note.ending.fault = true;
    } catch (const OutOfMemoryError&) {
        return false;
    }
    return note.ending == kept.ending;
}

// The view as the run of the file with it sees it.
View view_in(const KeptRun& kept, const ViewArg& v)
{
    return View{v.xs.value_or(kept.xs), v.ys.value_or(kept.ys), v.ox, v.oy, v.oz};
}

} // namespace

std::optional<ViewArg> parse_view(const std::string& text)
{
    std::vector<std::string_view> parts;
    std::string_view rest = text;
    for (;;) {
        const auto comma = rest.find(',');
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (parts.size() != 3 && parts.size() != 5)
        return std::nullopt;
    ViewArg v;
    if (!read_whole(parts[0], v.ox) || !read_whole(parts[1], v.oy) || !read_whole(parts[2], v.oz))
        return std::nullopt;
    if (parts.size() == 5) {
        double xs, ys;
        if (!read_whole(parts[3], xs) || !read_whole(parts[4], ys))
            return std::nullopt;
        v.xs = xs;
        v.ys = ys;
    }
    return v;
}

std::string numbered_path(const std::string& path, int number)
{
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path.compare(i, 2, "%d") == 0) {
            out += std::to_string(number);
            ++i;
        } else {
            out += path[i];
        }
    }
    return out;
}

namespace {

// With several views, every output but a log on "-" needs "%d" in its path
// and none may go to standard output; Exit::ok or the usage error.
int check_view_outputs(const RunOptions& o)
{
    if (o.views.size() < 2)
        return ok;
    const std::pair<const char*, const std::string*> files[] = {
        {"--log", &o.log}, {"--png", &o.png}, {"--svg", &o.svg}, {"--trace", &o.trace}};
    for (const auto& [option, path] : files) {
        // Drawing logs one after the other still read as logs; pictures
        // and traces do not.
        if (*path == "-" && path != &o.log)
            return usage_error(std::string(option) +
                               " - would write one output per view to standard output");
        if (!path->empty() && *path != "-" && path->find("%d") == std::string::npos)
            return usage_error(std::string(option) +
                               " needs %d in its path with several views, for the view's "
                               "number");
    }
    return ok;
}

// The --view texts as views, and each view's run options with its numbered
// paths, checked; Exit::ok or the usage error.
int plan_views(const RunOptions& o, std::vector<ViewArg>& views, std::vector<RunOptions>& ones)
{
    for (const std::string& text : o.views) {
        const std::optional<ViewArg> v = parse_view(text);
        if (!v)
            return usage_error("--view takes OX,OY,OZ or OX,OY,OZ,XS,YS, not \"" + text + "\"");
        views.push_back(*v);
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        RunOptions one = o;
        one.views.clear();
        if (one.log != "-")
            one.log = numbered_path(o.log, number);
        one.png = numbered_path(o.png, number);
        one.svg = numbered_path(o.svg, number);
        one.trace = numbered_path(o.trace, number);
        if (const int usage = check_run_options(one); usage != ok)
            return usage;
        ones.push_back(std::move(one));
    }
    // No two views' outputs may name one file either ("o/%d.png" and
    // "o/1%d.png" meet at view 11); standard output is checked above.
    std::vector<NamedOutput> all;
    for (std::size_t i = 0; i < ones.size() && ones.size() > 1; ++i) {
        const std::string of = " of view " + std::to_string(i + 1);
        const RunOptions& one = ones[i];
        for (const auto& [option, path] : {std::pair{"--log", &one.log},
                                           {"--png", &one.png},
                                           {"--svg", &one.svg},
                                           {"--trace", &one.trace}})
            if (*path != "-")
                all.push_back({option + of, *path});
    }
    if (const std::string clash = clashing_paths(o.file, all); !clash.empty())
        return usage_error(clash);
    return ok;
}

// How view i draws: the first view is the run that keeps the path; a later
// one redraws it where the path stands for its run (taking the first view's
// trace, from memory, when its outputs tell of the motion), else runs
// afresh. `motion`: the outputs tell of the motion, not only of the drawing.
std::unique_ptr<ViewDraw> view_draw(std::size_t i, KeptRun& kept, const ViewArg& view, bool motion,
                                    const RunOptions& o, const TraceBytes*& trace_bytes)
{
    if (i == 0)
        return std::make_unique<KeepingRun>(kept);
    if (!kept.path.covers_run())
        return std::make_unique<FreshRun>();
    if (!motion)
        return std::make_unique<Redraw>(kept, false);
    // The trace samples the moving bodies, which move as in the first
    // view's run: its trace is this view's too.
    if (!o.trace.empty() && !kept.trace)
        return std::make_unique<FreshRun>();
    if (!ends_as_kept(kept, view_in(kept, view)))
        return std::make_unique<FreshRun>();
    if (!o.trace.empty())
        trace_bytes = &*kept.trace;
    return std::make_unique<Redraw>(kept, true);
}

// After a stop in view i - 1: names views i and on as not written.
int stopped_before_view(const RunOptions& o, std::size_t i, int status)
{
    std::vector<std::string> left;
    for (std::size_t k = i; k < o.views.size(); ++k)
        left.push_back("view " + std::to_string(k + 1) + " (" + o.views[k] + ")");
    std::cerr << "vexorbia-cli: stopped; " << listed(left) << " not written\n";
    return combined_exit({status, InterruptCatcher::exit_code()});
}

} // namespace

int run_views(const RunOptions& o)
{
    if (const int usage = check_view_outputs(o); usage != ok)
        return usage;
    std::vector<ViewArg> views;
    std::vector<RunOptions> ones;
    if (const int usage = plan_views(o, views, ones); usage != ok)
        return usage;
    const bool motion = !o.trace.empty() || o.state || o.energy || o.summary ||
                        (o.log.empty() && o.png.empty() && o.svg.empty());

    const SystemState loaded = load_system(o);
    // One catcher for all the views, so that a stop between two of them is
    // honoured too.
    const InterruptCatcher catcher;
    KeptRun kept;
    kept.xs = loaded.xs;
    kept.ys = loaded.ys;
    // Every view's outputs open before the first run.
    std::vector<std::unique_ptr<PreparedRun>> runs;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const bool shared_trace = i == 0 && views.size() > 1 && motion && !o.trace.empty();
        runs.push_back(std::make_unique<PreparedRun>(ones[i], view_in(kept, views[i]),
                                                     shared_trace ? trace_copy_limit : 0));
    }
    if (InterruptCatcher::interrupted()) {
        std::cerr << "vexorbia-cli: stopped before the run; nothing written\n";
        return InterruptCatcher::exit_code();
    }

    int status = ok;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (InterruptCatcher::interrupted())
            return stopped_before_view(o, i, status); // that view said what it wrote
        const TraceBytes* trace_bytes = nullptr;
        const std::unique_ptr<ViewDraw> draw = view_draw(i, kept, views[i], motion, o, trace_bytes);
        SystemState s = copy_state(loaded);
        apply_view(s, views[i]);
        const int result = runs[i]->run(s, draw.get(), trace_bytes);
        if (i == 0)
            kept.trace = runs[i]->take_trace_copy();
        runs[i].reset();   // its drawing and files go before the next view's
        std::cout.flush(); // its reports come before the next view's log on "-"
        const bool stopped = result == interrupted || result == terminated;
        if (result != ok && !stopped && views.size() > 1)
            std::cerr << "vexorbia-cli: view " << i + 1 << " (" << o.views[i] << ") failed\n";
        status = combined_exit({status, result});
    }
    return status;
}

} // namespace vx::cli
