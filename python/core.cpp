// SPDX-License-Identifier: MIT
// vexorbia._core: the Python module's bindings. Every rule is the program's
// own code: the system file reader and writer, the CLI's --set and its
// readings, the run, the raster and picture writer, the SVG trails, the
// drawing log, the trace, the energy report and the energy over time, the
// summary and the sweep.
// This file only moves values between them and Python, and runs with the
// GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "cli/energy.h"
#include "cli/energy_trace.h"
#include "cli/overrides.h"
#include "cli/size.h"
#include "cli/outputs.h"
#include "cli/summary.h"
#include "cli/sweep_command.h"
#include "cli/sweep_grid.h"
#include "cli/trace.h"
#include "cli/usage.h"
#include "draw/draw_log.h"
#include "draw/raster.h"
#include "draw/svg_trails.h"
#include "io/output_file.h"
#include "io/picture.h"
#include "io/system_file.h"
#include "sim/body.h"
#include "sim/energy_samples.h"
#include "sim/path.h"
#include "sim/run.h"
#include "sim/surface_fan_out.h"
#include "vexorbia_version.h"

namespace py = pybind11;

namespace {

using namespace vx;
using namespace vx::cli;

// A private folder for the files the program's writers need (the picture,
// the trace, a sweep's input and rows); removed with everything in it.
class TempDir {
public:
    // An empty TMPDIR counts as unset, so the folder then goes under /tmp. mkdtemp overwrites the
    // six X characters in place, which is why the pattern is a mutable string and is stored in
    // path_ only after the call. When it fails the constructor throws, so the destructor never
    // runs on a folder that was not made.
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vexorbia-py-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw FileError(pattern, "cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir()
    {
        // Only names handed out by file() are unlinked, and a name that was never created just
        // makes unlink fail without effect. The files must go first because rmdir removes only an
        // empty folder, so a file put here without calling file() would leave the folder behind.
        for (const std::string& f : files_)
            ::unlink(f.c_str());
        ::rmdir(path_.c_str());
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // A path in the folder, removed with it.
    std::string file(const std::string& name)
    {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

// Reads the file through its stream buffer into a string that carries its own length, so NUL bytes
// in a picture survive. The callers read files inside a TempDir and need the copy because the
// folder goes when they return.
std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError(path, "cannot open");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A Python value as the text the reader is given: strings as they are,
// integers in decimal, reals in the shortest text that reads back as the
// same double ("nan" and "inf", which the reader refuses, for the
// non-finite ones: their file texts "+NAN", "-INF" go as strings).
std::string value_text(const py::handle& v)
{
    if (py::isinstance<py::str>(v))
        return v.cast<std::string>();
    // A Python bool is an int and has __index__, so without this test True would pass the next
    // check and become the text "1".
    if (py::isinstance<py::bool_>(v))
        throw py::type_error("expected a number or a text, not a bool");
    // Tested before __float__ because integers have both, and going through a double would lose
    // digits: 9007199254740993 would become 9007199254740992. NumPy integers come this way too.
    if (py::hasattr(v, "__index__"))
        return py::str(py::int_(py::reinterpret_borrow<py::object>(v))).cast<std::string>();
    // Takes NumPy reals as well as Python ones. The value is widened to a double first, so a
    // float32 of 0.1 is written as the double it really holds, 0.10000000149011612, and not as
    // 0.1.
    if (py::hasattr(v, "__float__"))
        return real_text(py::float_(py::reinterpret_borrow<py::object>(v)).cast<double>());
    throw py::type_error("expected a number or a text, not " +
                         py::str(py::type::of(v).attr("__name__")).cast<std::string>());
}

// The text that sets a double to exactly its bits through the reader.
std::string exact_text(double v) { return std::isfinite(v) ? real_text(v) : format_real(v); }

// The system the Python object holds: input only, as a file holds it.
struct PySystem {
    SystemState s;

    PySystem() = default;
    explicit PySystem(SystemState state) : s(std::move(state)) {}
    // Declaring this copy constructor suppresses the implicit move constructor, so moving a
    // PySystem also copies the whole state. Where a move matters, the code moves the inner
    // SystemState instead.
    PySystem(const PySystem& o) : s(copy_state(o.s)) {}
    // A negative body_count reads as no bodies, which keeps array sizes and index checks valid.
    std::int32_t count() const { return std::max(s.body_count, 0); }
};

// Applies the CLI's --set to a copy and keeps it only when every key took.
void apply_sets(PySystem& sys, const std::vector<std::pair<std::string, std::string>>& sets,
                const std::string& option)
{
    // The keys are applied in the order given to a scratch copy. If parse_key or apply_value
    // throws on the third of four keys, the first two are dropped with the copy and sys is as
    // before. Each call copies the full state, so several changes are cheaper in one call than in
    // several.
    SystemState t = copy_state(sys.s);
    for (const auto& [key, value] : sets)
        cli::apply_value(t, cli::parse_key(key, option), value, option);
    sys.s = std::move(t);
}

// SIGINT while a run goes on in the main thread: it asks the run to stop, as
// the CLI's first Ctrl-C does; Python's own handling comes back after.
std::atomic<bool> g_interrupted{false};

// Does nothing but store to an atomic flag, because very little else is allowed inside a signal
// handler. The run notices the flag when it next looks at it.
extern "C" void on_interrupt(int) { g_interrupted.store(true); }

// Swaps the SIGINT handler for the length of a run and puts the previous one back, either through
// restore() or, when an exception leaves the run, through the destructor. With on false it touches
// nothing and flag() gives null, which the users of the flag must accept. The flag is one global,
// so two scopes that are on at once would share it.
class InterruptScope {
public:
    explicit InterruptScope(bool on) : on_(on)
    {
        if (!on_)
            return;
        // Cleared before the handler is installed, so that a Ctrl-C left over from an earlier run
        // cannot stop this one and a new one cannot be wiped out.
        g_interrupted.store(false);
        struct sigaction act {};
        act.sa_handler = on_interrupt;
        sigemptyset(&act.sa_mask);
        // SA_RESTART lets a blocked system call, such as a file write of the trace, resume after
        // Ctrl-C where the system supports it, instead of failing with EINTR.
        act.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &act, &previous_);
    }
    ~InterruptScope() { restore(); }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

    void restore()
    {
        if (on_)
            ::sigaction(SIGINT, &previous_, nullptr);
        // Makes restore() harmless when called again, as the destructor does after the explicit
        // call. It also makes flag() return null from now on, so a caller that needs the flag
        // later has to fetch the pointer first.
        on_ = false;
    }
    const std::atomic<bool>* flag() const { return on_ ? &g_interrupted : nullptr; }

private:
    bool on_;
    struct sigaction previous_ {};
};

// What the run observes: the stop, the trace's and the energy trace's
// samples and the progress callback, called with the GIL after the first step and then about every
// 0.1 s. A callback that returns False stops the run; one that raises stops
// it and the exception is raised once the run is over.
class PyObserver : public RunObserver {
public:
    PyObserver(Trace* trace, EnergySamples* energy, py::object progress,
               const std::atomic<bool>* stop)
        : trace_(trace), energy_(energy), progress_(std::move(progress)), stop_(stop)
    {}

    // Called after a step while the GIL is released, so nothing before call() may touch Python
    // beyond comparing the callback's pointer with None. The samples are taken before the stop is
    // looked at, so the last step made is offered to both traces even when the run ends here.
    bool keep_going(const RunProgress& p) override
    {
        if (trace_)
            trace_->after_step(p.steps_done);
        if (energy_)
            energy_->after_step(p.steps_done);
        last_ = p;
        if (stop_ && stop_->load())
            return false;
        // The clock is read only at step 1 and at multiples of 256, which keeps the cost per step
        // low. Steps 2 to 255 return here; step 256 goes on and reaches the callback only if 100
        // ms have passed since the last call. A run with slow steps therefore reports at most once
        // every 256 steps.
        if (progress_.is_none() || (p.steps_done != 1 && (p.steps_done & 255) != 0))
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (p.steps_done != 1 && now - shown_ < std::chrono::milliseconds(100))
            return true;
        shown_ = now;
        // A Ctrl-C during the callback stops the run before the next step.
        return call(p) && !(stop_ && stop_->load());
    }
    const std::atomic<bool>* stop_flag() const override { return stop_; }

    // The last call, after the run, with the GIL held.
    void finish()
    {
        // Reports the final step count, which the throttling in keep_going may have skipped; it
        // can also repeat a count already reported. It is left out when no step was made or when
        // the callback has raised, since a Python error is then still pending.
        if (!progress_.is_none() && !raised_ && last_.steps_done > 0)
            call_held(last_);
    }
    bool raised() const { return raised_; }
    bool declined() const { return declined_; }

private:
    // For calls from inside the run: takes the GIL that run_system released and gives it back on
    // return. finish() already holds it and goes to call_held directly.
    bool call(const RunProgress& p)
    {
        py::gil_scoped_acquire gil;
        return call_held(p);
    }
    bool call_held(const RunProgress& p)
    {
        try {
            const py::object r = progress_(p.steps_done, p.fraction());
            // Only the False object itself stops the run. A callback that returns nothing gives
            // None, and one that returns 0 is not False either, so both let the run go on.
            if (r.ptr() == Py_False)
                declined_ = true;
        } catch (py::error_already_set& e) {
            // Puts the exception back as the thread's pending Python error, where it stays until
            // run_system throws error_already_set. No C++ exception crosses the simulation, and
            // because the result is false the callback is not called again with an error pending.
            e.restore(); // raised again once the run is over
            raised_ = true;
        }
        return !declined_ && !raised_;
    }

    Trace* trace_;
    EnergySamples* energy_;
    py::object progress_;
    const std::atomic<bool>* stop_;
    RunProgress last_;
    std::chrono::steady_clock::time_point shown_{};
    bool raised_ = false, declined_ = false;
};

// A finished run: the state it reached, how it ended and what it drew.
struct PyRun {
    SystemState state;
    View view;
    std::int32_t width = 0, height = 0;
    bool colors = false;
    cli::RunEnding ending;
    RunResult result;
    // after keeps its default values when the run was refused or faulted before its first step, so
    // readers must check ending first, as energy_dict does.
    Invariants before, after;
    cli::RunSummary summary;
    std::unique_ptr<Raster> raster;
    std::unique_ptr<SvgTrails> svg;
    // Empty when the output was not asked for. trace and energy_trace are also empty after a
    // refused run even if they were asked for, which is why their accessors test ending.refused()
    // before choosing a message; the log is stored in either case.
    std::optional<std::string> log, trace;
    std::optional<std::vector<EnergySample>> energy_trace;
};

// Copies one vector member of each body, chosen by a pointer to member such as &TBody::pos, into a
// new N x 3 array. The array shares no memory with the state, so it stays valid and unchanged
// whatever happens to the state later.
py::array_t<double> vectors(const SystemState& s, Vec3 TBody::*field)
{
    const std::int32_t n = std::max(s.body_count, 0);
    py::array_t<double> a({static_cast<py::ssize_t>(n), py::ssize_t{3}});
    auto m = a.mutable_unchecked<2>();
    for (std::int32_t i = 0; i < n; ++i) {
        const Vec3& v = s.bodies[i].*field;
        m(i, 0) = v.x;
        m(i, 1) = v.y;
        m(i, 2) = v.z;
    }
    return a;
}

py::array_t<bool> active_flags(const SystemState& s)
{
    const std::int32_t n = std::max(s.body_count, 0);
    py::array_t<bool> a(n);
    auto m = a.mutable_unchecked<1>();
    for (std::int32_t i = 0; i < n; ++i)
        m(i) = s.bodies[i].active;
    return a;
}

// The options of one run after conversion from Python. threads is 0 when the caller gave none; a
// given count has been checked to lie in 1 to 256 by _run.
struct RunArgs {
    std::string size;
    std::vector<std::pair<std::string, std::string>> view;
    std::int32_t threads = 0;
    std::string every; // empty: about 10000 samples
    bool colors = false, keep_svg = true, keep_log = true, keep_trace = true, long_trace = false;
    bool keep_energy_trace = false;
    bool catch_interrupt = false;
};

// Checks the options, copies the system, sets up the surfaces and samplers, runs with the GIL
// released, then settles Python errors with the GIL held. The locals are destroyed in reverse
// order, so the surfaces outlive the fan-out that points to them, and the trace and its file are
// closed before TempDir removes the folder.
std::unique_ptr<PyRun> run_system(const PySystem& sys, const RunArgs& a, py::object progress)
{
    const std::optional<cli::Size> size = cli::parse_size(a.size);
    if (!size)
        throw py::value_error("size " + cli::size_error(a.size));
    std::uint64_t every = 0;
    if (!a.every.empty()) {
        const std::optional<std::uint64_t> k = cli::parse_every(a.every);
        if (!k)
            throw py::value_error(cli::every_range_message);
        every = *k;
    }
    // The view keys go onto a copy, so the caller's System is not changed by them or by the run.
    // The copy then moves into the result, and s below refers to the state that the run advances
    // in place.
    PySystem view_sys(sys);
    apply_sets(view_sys, a.view, "view");

    auto r = std::make_unique<PyRun>();
    r->state = std::move(view_sys.s);
    SystemState& s = r->state;
    r->view = view_of(s);
    r->width = size->w;
    r->height = size->h;
    r->colors = a.colors;

    // The surfaces in the CLI's order: raster, log, SVG.
    r->raster = std::make_unique<Raster>(size->w, size->h);
    // Has to be set before the run, because the pixels are drawn during it; the SVG instead takes
    // its colours when its text is asked for.
    r->raster->set_body_inks(a.colors);
    std::vector<DrawSurface*> surfaces{r->raster.get()};
    std::ostringstream log_text;
    std::unique_ptr<DrawLog> log;
    if (a.keep_log) {
        log = std::make_unique<DrawLog>(size->w, size->h, log_text);
        surfaces.push_back(log.get());
    }
    if (a.keep_svg) {
        r->svg = std::make_unique<SvgTrails>(size->w, size->h);
        surfaces.push_back(r->svg.get());
    }
    SurfaceFanOut fan_out(surfaces);
    TempDir dir;
    std::unique_ptr<OutputFile> trace_file;
    std::unique_ptr<Trace> trace;
    if (a.keep_trace) {
        trace_file = std::make_unique<OutputFile>(dir.file("trace.csv"), NewFileMode::owner_only);
        // A value of 0 for every, left when the caller gave none, is handed to both samplers, so
        // the trace and the energy trace get the same setting.
        trace = std::make_unique<Trace>(*trace_file, s, every,
                                        a.long_trace ? TraceFormat::long_rows : TraceFormat::wide);
    }

    // The energy trace as the CLI's --energy-trace takes it: step 0 from the
    // start values, then at the trace's spacing.
    std::optional<EnergySamples> energy;
    if (a.keep_energy_trace)
        energy.emplace(s, every);

    // Installed only after the set-up, so a Ctrl-C before this point gets Python's usual handling.
    // The pointer is fetched now because flag() returns null once restore() has run.
    InterruptScope interrupt(a.catch_interrupt);
    const std::atomic<bool>* stop = interrupt.flag();
    // Built and destroyed with the GIL held, as it must be, because it owns a reference to the
    // Python callback and changes that object's reference count.
    PyObserver observer(trace.get(), energy ? &*energy : nullptr, progress, stop);
    {
        py::gil_scoped_release released;
        // The start values have to be taken before run_simulation, which changes s in place.
        r->before = invariants(s, true, stop);
        const StepOptions options{a.threads, StepKernel::pipelined};
        r->ending = cli::run_catching([&] {
            // The result is stored from inside the lambda because run_catching returns only the
            // ending. If run_simulation throws, result keeps its defaults, so stopped_inside_step
            // and bodies_moved then describe no partial step.
            r->result = run_simulation(s, fan_out, &observer, options);
            return r->result;
        });
        // A run that was stopped, or that faulted after at least one step, still gets its end
        // values from the state it reached.
        if (!r->ending.refused() && !r->ending.no_step)
            r->after = invariants(s, false, stop);
        r->summary = r->ending.refused() ? cli::summarize(s, r->before, r->ending)
                                         : cli::summarize(s, r->before, r->after, r->ending, stop);
        if (trace && !r->ending.refused()) {
            // finish() must come before the read, which otherwise could miss rows not yet written
            // out. The text is copied into the result because the file is gone once this function
            // returns.
            trace->finish();
            r->trace = read_whole(trace_file->name());
        }
        if (energy && !r->ending.refused()) {
            energy->finish();
            r->energy_trace = energy->samples();
        }
    }
    if (a.keep_log)
        r->log = log_text.str();
    // Comes before the flag and raised() are read, so a Ctrl-C or an exception during this last
    // callback is still acted on below.
    observer.finish();
    const bool interrupted = stop && stop->load();
    interrupt.restore();
    // A callback's exception takes precedence over a Ctrl-C. The throw picks up the pending error
    // that call_held restored.
    if (observer.raised())
        throw py::error_already_set();
    if (interrupted) {
        PyErr_SetInterrupt(); // Python's own handling of the Ctrl-C, now the run has stopped
        // PyErr_CheckSignals runs the Python-level SIGINT handler. With the default one it raises
        // KeyboardInterrupt; if the program installed a handler that returns normally, nothing is
        // raised and the stopped run is returned like any other.
        if (PyErr_CheckSignals() != 0) {
            py::error_already_set e;
            if (e.matches(PyExc_KeyboardInterrupt)) {
                // Hands the stopped run to Python as the exception's run attribute, so the work
                // done so far can still be reached. r is empty after the move, which is fine only
                // because the throw follows at once. Another exception type raised by a custom
                // handler goes out without it.
                py::object run = py::cast(std::move(r));
                e.value().attr("run") = run;
            }
            throw e;
        }
    }
    return r;
}

// The energy trace as a NumPy structured array: one record a sample, the
// fields named and ordered as the CSV's columns (step uint64, the rest
// float64), the values the very doubles the CLI writes.
py::object energy_trace_array(const PyRun& r)
{
    if (!r.energy_trace)
        throw py::value_error(r.ending.refused()
                                  ? "the run was refused: " + r.ending.fault
                                  : std::string("the run kept no energy trace: run it with "
                                                "energy_trace=True"));
    std::vector<std::string> names;
    std::istringstream header(energy_trace_header);
    // The column names come from the CSV header itself. The cut at a newline matters for the last
    // one, which has no comma after it: "lz\n" becomes "lz". A name without a newline is kept
    // whole, since substr accepts npos as a length.
    for (std::string name; std::getline(header, name, ',');)
        names.push_back(name.substr(0, name.find('\n')));
    py::list fields;
    for (const std::string& name : names)
        fields.append(py::make_tuple(name, name == "step" ? "u8" : "f8"));
    const py::module_ np = py::module_::import("numpy");
    const std::vector<EnergySample>& samples = *r.energy_trace;
    py::object a = np.attr("zeros")(samples.size(), np.attr("dtype")(fields));
    py::array_t<std::uint64_t> steps(static_cast<py::ssize_t>(samples.size()));
    for (std::size_t i = 0; i < samples.size(); ++i)
        steps.mutable_at(i) = samples[i].step;
    a[py::str(names[0])] = steps;
    using Field = double EnergySample::*;
    // The order must match the CSV columns after step, because names and values are paired by
    // position: values[0] fills names[1], and so on.
    const Field values[] = {
        &EnergySample::time,  &EnergySample::kinetic, &EnergySample::potential,
        &EnergySample::total, &EnergySample::drift,   &EnergySample::px,
        &EnergySample::py,    &EnergySample::pz,      &EnergySample::momentum_drift,
        &EnergySample::lx,    &EnergySample::ly,      &EnergySample::lz};
    // With twelve members here the header must have thirteen columns. The test compares the counts
    // only; two columns swapped in the header would pass it and receive each other's values.
    if (names.size() != 1 + std::size(values))
        throw std::logic_error("the energy trace's columns and fields differ");
    for (std::size_t k = 0; k < std::size(values); ++k) {
        py::array_t<double> column(static_cast<py::ssize_t>(samples.size()));
        for (std::size_t i = 0; i < samples.size(); ++i)
            column.mutable_at(i) = samples[i].*values[k];
        a[py::str(names[k + 1])] = column;
    }
    return a;
}

// The picture writer works on a path, so the picture goes through a temporary file. The bytes are
// read into the return value before dir is destroyed. Each call writes the picture anew.
std::string png_bytes(const PyRun& r)
{
    TempDir dir;
    const std::string path = dir.file("picture.png");
    write_picture(*r.raster, path, r.view, r.colors);
    return read_whole(path);
}

// A refused run raises ValueError. For a run with no step the end values and drifts are None, and
// print_energy gets a null end. The energies are also None where energy_known is false.
py::dict energy_dict(const PyRun& r)
{
    if (r.ending.refused())
        throw py::value_error("the run was refused: " + r.ending.fault);
    std::ostringstream report, warning;
    // A run that faulted before its first step has no end to compare.
    const bool ran = !r.ending.no_step;
    print_energy(r.before, ran ? &r.after : nullptr, report, warning);
    const auto momentum = [](const Invariants& t) { return py::make_tuple(t.px, t.py, t.pz); };
    const auto energy = [](const Invariants& t) {
        return t.energy_known ? py::object(py::float_(t.energy)) : py::object(py::none());
    };
    py::dict d;
    d["energy_start"] = energy(r.before);
    const py::object none = py::none();
    d["energy_end"] = ran ? energy(r.after) : none;
    d["energy_drift"] = ran ? py::object(py::float_(energy_drift(r.before, r.after))) : none;
    d["momentum_start"] = momentum(r.before);
    d["momentum_end"] = ran ? py::object(momentum(r.after)) : none;
    d["momentum_drift"] = ran ? py::object(py::float_(momentum_drift(r.before, r.after))) : none;
    d["mass"] = r.before.mass;
    d["switched_off"] = ran ? py::object(py::cast(switched_off(r.before, r.after))) : none;
    d["report"] = report.str();
    d["warning"] = warning.str().empty() ? py::object(py::none()) : py::str(warning.str());
    return d;
}

// A sweep as the CLI runs it: the system goes to a file with every field set
// again to its exact bits (the file keeps six digits), and the rows come back
// as the CSV that `vexorbia-cli sweep` writes.
std::string sweep_csv(const PySystem& sys, const std::vector<std::string>& vary, unsigned jobs,
                      const std::string& size)
{
    if (vary.empty())
        throw py::value_error("sweep needs at least one key to vary");
    TempDir dir;
    cli::SweepOptions o;
    o.file = dir.file("system.ssf");
    o.out = dir.file("rows.csv");
    // The file alone would round: a dt of 86400.123 is written as 86400.1. The set "dt=86400.123"
    // added below restores the full value when the sweep applies it.
    write_system_file(o.file, sys.s);
    const SystemState& s = sys.s;
    const auto set = [&](const std::string& key, const std::string& value) {
        o.sets.push_back(key + "=" + value);
    };
    set("dt", exact_text(s.dt));
    set("steps", exact_text(s.steps));
    set("xs", exact_text(s.xs));
    set("ys", exact_text(s.ys));
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        // Keys number the bodies from 1, so index 0 gives "body1.mass", "body1.pos0.x" and so on,
        // seven sets for each body.
        const std::string body = "body" + std::to_string(i + 1) + ".";
        set(body + "mass", exact_text(b.mass));
        const double values[6] = {b.pos0.x, b.pos0.y, b.pos0.z, b.vel0.x, b.vel0.y, b.vel0.z};
        const char* names[6] = {"pos0.x", "pos0.y", "pos0.z", "vel0.x", "vel0.y", "vel0.z"};
        for (int k = 0; k < 6; ++k)
            set(body + names[k], exact_text(values[k]));
    }
    o.vary = vary;
    o.size = size;
    o.jobs = jobs;
    // Raises ValueError with the reason while the GIL is still held, before any run of the sweep
    // starts.
    if (!cli::parse_size(size))
        throw py::value_error("size " + cli::size_error(size));
    int code;
    {
        py::gil_scoped_release released;
        code = cli::sweep_command(o);
    }
    // Both a Ctrl-C and a termination request are passed on as a Python interrupt. If Python's
    // handler does not raise, control reaches the next test, which reports the exit code as a
    // RuntimeError, so an incomplete sweep never returns rows.
    if (code == cli::interrupted || code == cli::terminated) {
        PyErr_SetInterrupt();
        if (PyErr_CheckSignals() != 0)
            throw py::error_already_set();
    }
    if (code != cli::ok)
        throw std::runtime_error("the sweep ended with exit code " + std::to_string(code));
    return read_whole(o.out);
}

PySystem load_path(const std::string& path)
{
    // Opened here rather than by the reader so that errno is at hand: Python then picks the
    // matching OSError subclass, such as FileNotFoundError for a missing path.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    // read_system_file leaves the descriptor open, so this closes it on every way out, including
    // an exception.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    PySystem sys;
    try {
        read_system_file(fd, path, sys.s);
    } catch (const SystemFileError& e) {
        // A SystemFileError is a FileError, which the module's translator would turn into OSError.
        // Catching it here makes bad file content a ValueError instead; an OutOfMemoryError passes
        // through and becomes MemoryError.
        throw py::value_error(e.what());
    }
    return sys;
}

PySystem loads(const py::object& text, const std::string& name)
{
    const std::string data =
        py::isinstance<py::bytes>(text) ? text.cast<std::string>() : text.cast<std::string>();
    try {
        return PySystem(parse_system_file(data, name));
    } catch (const SystemFileError& e) {
        throw py::value_error(e.what());
    }
}

// Builds one column per field and assigns it into a zeroed structured array. The result is a copy,
// so writing to it does not change the system; set and set_body do that.
py::object bodies_array(const PySystem& sys)
{
    const py::module_ np = py::module_::import("numpy");
    py::list fields;
    fields.append(py::make_tuple("mass", "f8"));
    fields.append(py::make_tuple("pos0", "f8", 3));
    fields.append(py::make_tuple("vel0", "f8", 3));
    fields.append(py::make_tuple("active", "?"));
    const py::object dtype = np.attr("dtype")(fields);
    const std::int32_t n = sys.count();
    py::array_t<double> mass(n);
    auto m = mass.mutable_unchecked<1>();
    for (std::int32_t i = 0; i < n; ++i)
        m(i) = sys.s.bodies[i].mass;
    py::object a = np.attr("zeros")(n, dtype);
    a["mass"] = mass;
    a["pos0"] = vectors(sys.s, &TBody::pos0);
    a["vel0"] = vectors(sys.s, &TBody::vel0);
    a["active"] = active_flags(sys.s);
    return a;
}

void set_body(PySystem& sys, std::int64_t i, const py::object& mass, const py::object& pos0,
              const py::object& vel0)
{
    // Negative indices are refused and do not count from the end as they would in a Python list.
    if (i < 0 || i >= sys.count())
        throw py::index_error("body index " + std::to_string(i) + " out of range: the system has " +
                              std::to_string(sys.count()) +
                              (sys.count() == 1 ? " body" : " bodies"));
    const std::string body = "body" + std::to_string(i + 1) + ".";
    std::vector<std::pair<std::string, std::string>> sets;
    if (!mass.is_none())
        sets.emplace_back(body + "mass", value_text(mass));
    // None leaves that vector as it is. Otherwise the three values become three keys, the letter
    // coming from 'x' + k: for body 0, pos0=(1, 2, 3) gives body1.pos0.x=1, body1.pos0.y=2 and
    // body1.pos0.z=3.
    for (const auto& [name, v] : {std::pair{"pos0", &pos0}, {"vel0", &vel0}}) {
        if (v->is_none())
            continue;
        const py::sequence seq = v->cast<py::sequence>();
        if (py::len(seq) != 3)
            throw py::value_error(std::string(name) + " takes three values, x, y and z");
        for (int k = 0; k < 3; ++k)
            sets.emplace_back(body + name + "." + static_cast<char>('x' + k), value_text(seq[k]));
    }
    // All keys go in a single call, so a refused value anywhere leaves mass, position and velocity
    // unchanged together.
    apply_sets(sys, sets, "set_body");
}

} // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "The bindings under the vexorbia package; use the package itself.";
    m.attr("version") = program_version;
    m.attr("system_file_version") = system_file_version;
    // An exception that none of the handlers matches leaves the lambda again, and pybind11 then
    // offers it to its other translators, so standard exceptions keep their usual Python types.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p)
                std::rethrow_exception(p);
        } catch (const cli::OverrideError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const OutOfMemoryError& e) {
            PyErr_SetString(PyExc_MemoryError, e.what());
        } catch (const FileError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        }
    });

    py::class_<PySystem>(m, "System",
                         "A system of bodies: the run and view settings and the "
                         "bodies' input (mass, pos0, vel0), as a system file holds "
                         "them. Runs never change it.")
        .def(
            "copy", [](const PySystem& s) { return PySystem(s); }, "A copy of the system.")
        .def(
            "dumps", [](const PySystem& s) { return system_file_text(s.s); },
            "The system file's text, exactly as the programs write it (CR LF line ends, six "
            "significant digits).")
        .def("_save",
             [](const PySystem& s, const std::string& path) { write_system_file(path, s.s); })
        .def(
            "set",
            [](PySystem& s, const std::string& key, const py::object& value) {
                apply_sets(s, {{key, value_text(value)}}, "set");
            },
            py::arg("key"), py::arg("value"),
            "The CLI's --set KEY=VALUE. Keys: dt, steps, xs, ys, ox, oy, oz, bodyN.mass, "
            "bodyN.pos0.x .. bodyN.vel0.z (N from 1). A text is read as the system file reads "
            "a field (\"1.5e+11\", \"0x10\", \"+INF\"); a number as its exact value (NaN "
            "and infinities, which the reader has no such text for, are refused). A body's "
            "mass sets its active flag: active exactly when the mass is not zero. Raises "
            "ValueError with the CLI's message.")
        .def("set_body", &set_body, py::arg("i"), py::kw_only(), py::arg("mass") = py::none(),
             py::arg("pos0") = py::none(), py::arg("vel0") = py::none(),
             "Change body i (numbered from 0, as in bodies; its keys are body<i+1>.*): its "
             "mass and the three values of pos0 and vel0, each read as set reads it. Nothing "
             "changes unless every value is taken.")
        .def_property_readonly("bodies", &bodies_array,
                               "A NumPy copy of the bodies: one record each, fields mass (kg), "
                               "pos0 (3, m), vel0 (3, m/s) and active.")
        .def_property_readonly("body_count", [](const PySystem& s) { return s.s.body_count; })
        .def_property_readonly("dt", [](const PySystem& s) { return s.s.dt; })
        .def_property_readonly("steps", [](const PySystem& s) { return s.s.steps; })
        .def_property_readonly("xs", [](const PySystem& s) { return s.s.xs; })
        .def_property_readonly("ys", [](const PySystem& s) { return s.s.ys; })
        .def_property_readonly("ox", [](const PySystem& s) { return s.s.ox; })
        .def_property_readonly("oy", [](const PySystem& s) { return s.s.oy; })
        .def_property_readonly("oz", [](const PySystem& s) { return s.s.oz; })
        .def("_run", [](const PySystem& s, const std::string& size,
                        const std::vector<std::pair<std::string, py::object>>& view,
                        const py::object& threads, const py::object& every, bool colors, bool svg,
                        bool log, bool trace, bool long_trace, bool energy_trace,
                        const py::object& progress, bool catch_interrupt) {
            RunArgs a;
            a.size = size;
            for (const auto& [key, value] : view)
                a.view.emplace_back(key, value_text(value));
            if (!threads.is_none()) {
                // The CLI's --threads range.
                const long long k = threads.cast<long long>();
                if (k < 1 || k > 256)
                    throw py::value_error("threads must be from 1 to 256, not " +
                                          std::to_string(k));
                a.threads = static_cast<std::int32_t>(k);
            }
            // An empty text stands for no value given, which run_system turns into 0; a number or
            // a text goes through value_text and is then checked by parse_every.
            a.every = every.is_none() ? "" : value_text(every);
            a.colors = colors;
            a.keep_svg = svg;
            a.keep_log = log;
            a.keep_trace = trace;
            a.long_trace = long_trace;
            a.keep_energy_trace = energy_trace;
            a.catch_interrupt = catch_interrupt;
            return run_system(s, a, progress);
        });

    py::class_<PyRun>(m, "Run",
                      "A finished (or stopped) run: the state it reached, how it "
                      "ended and what it drew.")
        .def_property_readonly(
            "positions", [](const PyRun& r) { return vectors(r.state, &TBody::pos); },
            "The positions after the run, N x 3 float64, m.")
        .def_property_readonly(
            "velocities", [](const PyRun& r) { return vectors(r.state, &TBody::vel); },
            "The velocities after the run, N x 3 float64, m/s.")
        .def_property_readonly(
            "active", [](const PyRun& r) { return active_flags(r.state); },
            "Which bodies still take part (the light-speed test switches bodies off).")
        .def_property_readonly(
            "steps", [](const PyRun& r) { return r.ending.steps; }, "Whole steps made.")
        .def_property_readonly(
            "time_s", [](const PyRun& r) { return r.summary.time_s; },
            "Simulated time: steps made x dt, s.")
        .def_property_readonly(
            "fault",
            [](const PyRun& r) {
                return r.ending.fault.empty() ? py::object(py::none()) : py::str(r.ending.fault);
            },
            "None, or the fault's message (\"Floating point overflow\", ...).")
        .def_property_readonly(
            "fault_code", [](const PyRun& r) { return r.ending.fault_code; },
            "none, overflow, division_by_zero, invalid, out_of_memory or refused.")
        .def_property_readonly(
            "stopped", [](const PyRun& r) { return r.ending.stopped; },
            "Stopped by Ctrl-C or the progress callback.")
        .def_property_readonly(
            "stopped_inside_step", [](const PyRun& r) { return r.result.stopped_inside_step; },
            "The stop came inside a step: the first bodies_moved bodies moved in it.")
        .def_property_readonly(
            "bodies_moved", [](const PyRun& r) { return r.result.bodies_moved; },
            "With stopped_inside_step: the active bodies that moved in that step.")
        .def_property_readonly(
            "size", [](const PyRun& r) { return py::make_tuple(r.width, r.height); },
            "The drawing area, (width, height) pixels.")
        .def(
            "png", [](const PyRun& r) { return py::bytes(png_bytes(r)); },
            "The picture as the CLI's --png file: the same bytes.")
        .def(
            "svg",
            [](const PyRun& r) {
                if (!r.svg)
                    throw py::value_error("the run kept no SVG: run it with svg=True");
                return r.svg->svg(r.colors);
            },
            "The trails as the CLI's --svg file, one group per body.")
        .def(
            "log",
            [](const PyRun& r) {
                if (!r.log)
                    throw py::value_error("the run kept no drawing log: run it with log=True");
                return *r.log;
            },
            "The drawing log as the CLI's --log file (kept with run(..., log=True)).")
        .def(
            "trace_csv",
            [](const PyRun& r) {
                if (!r.trace)
                    throw py::value_error(
                        r.ending.refused()
                            ? "the run was refused: " + r.ending.fault
                            : std::string("the run kept no trace: run it with trace=True"));
                return *r.trace;
            },
            "The trace as the CLI's --trace file (CSV).")
        .def(
            "pixels",
            [](const PyRun& r) {
                py::array_t<std::uint8_t> a(
                    {static_cast<py::ssize_t>(r.height), static_cast<py::ssize_t>(r.width)});
                // Copied in one block, which relies on the raster holding its rows one after
                // another without padding. The cast makes the product a size_t, so a large width
                // times height is not computed in 32 bits.
                std::copy(r.raster->pixels(),
                          r.raster->pixels() + static_cast<std::size_t>(r.width) * r.height,
                          a.mutable_data());
                return a;
            },
            "The picture's pixels, height x width bytes: 255 white, 0 black (or the body's "
            "ink with colors).")
        .def("_energy_trace", &energy_trace_array)
        .def("energy", &energy_dict,
             "Energy and momentum at the start and the end in plain double, beside the exact "
             "run, and their drifts; 'report' is the CLI's --energy text.")
        .def("_summary_fields", [](const PyRun& r) { return cli::summary_fields(r.summary); })
        .def(
            "summary_text",
            [](const PyRun& r) {
                std::ostringstream out;
                cli::print_summary(r.summary, out);
                return out.str();
            },
            "The CLI's --summary text.");

    m.def("load", &load_path, py::arg("path"));
    m.def("loads", &loads, py::arg("text"), py::arg("name") = "<string>");
    m.def("builtin", [] {
        PySystem s;
        set_defaults(s.s);
        return s;
    });
    // Lets Python code turn a value into the same text that set and set_body pass to the reader.
    m.def("value_text", [](const py::object& v) { return value_text(v); });
    m.def("summary_columns", [] { return cli::summary_columns(); });
    m.def("measure_columns", [] { return cli::measure_columns(); });
    m.def("_sweep_csv", &sweep_csv);
}
