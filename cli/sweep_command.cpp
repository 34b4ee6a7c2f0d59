// SPDX-License-Identifier: MIT
#include "cli/sweep_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "cli/energy.h"
#include "cli/exit_status.h"
#include "cli/outputs.h"
#include "cli/overrides.h"
#include "cli/progress.h"
#include "cli/sha256.h"
#include "cli/size.h"
#include "cli/summary.h"
#include "cli/sweep_grid.h"
#include "cli/sweep_map.h"
#include "cli/sweep_meta.h"
#include "cli/sweep_table.h"
#include "cli/usage.h"
#include "io/output_file.h"
#include "io/system_file.h"
#include "sim/frame.h"
#include "sim/interleaved_pairs.h"
#include "sim/run.h"
#include "sim/surface.h"
#include "vexorbia_version.h"

namespace vx::cli {

namespace {

// Watches the active bodies after each step (and at the start) for the
// measure columns: the closest approach of two of them and its first time,
// and the largest distance of one from their centre of mass. Plain double;
// stops the run on Ctrl-C.
class Measures : public RunObserver {
public:
    explicit Measures(const SystemState& s) : s_(s) {}

    void look(std::uint64_t step, bool start)
    {
        look_at(step, [&](std::int32_t i) -> const Vec3& {
            return start ? s_.bodies[i].pos0 : s_.bodies[i].pos;
        });
    }

    // The same after a step of the interleaved way, of two active bodies
    // whose positions it holds itself.
    void look_pair(std::uint64_t step, const Vec3& first, const Vec3& second)
    {
        look_at(step, [&](std::int32_t i) -> const Vec3& { return i == 0 ? first : second; });
    }

    bool keep_going(const RunProgress& p) override
    {
        reached = true;
        look(p.steps_done, false);
        return !InterruptCatcher::interrupted();
    }
    bool reached = false; // a step ran

    // closest_m, closest_time_s, farthest_from_com_m; "nan" for what was
    // never seen (fewer than two active bodies, a refused run).
    std::vector<std::string> fields() const
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const bool pair = closest_ != std::numeric_limits<double>::infinity();
        return {real_text(pair ? closest_ : nan), real_text(pair ? closest_time_ : nan),
                real_text(farthest_square_ >= 0 ? std::sqrt(farthest_square_) : nan)};
    }

private:
    // Body i's position as at(i) gives it.
    template <class At>
    void look_at(std::uint64_t step, const At& at)
    {
        double m = 0, cx = 0, cy = 0, cz = 0;
        for (std::int32_t i = 0; i < s_.body_count; ++i) {
            const TBody& b = s_.bodies[i];
            if (!b.active)
                continue;
            const Vec3& p = at(i);
            m += b.mass, cx += b.mass * p.x, cy += b.mass * p.y, cz += b.mass * p.z;
            for (std::int32_t j = i + 1; j < s_.body_count; ++j) {
                if (!s_.bodies[j].active)
                    continue;
                const Vec3& q = at(j);
                // The root only grows with its square: a square not below
                // the closest one's leaves the closest approach as it is.
                const double apart = square(p.x - q.x, p.y - q.y, p.z - q.z);
                if (!(apart >= closest_square_))
                    nearer(std::sqrt(apart), apart, step);
            }
        }
        if (m == 0)
            return;
        cx /= m, cy /= m, cz /= m;
        for (std::int32_t i = 0; i < s_.body_count; ++i)
            if (s_.bodies[i].active) {
                const Vec3& p = at(i);
                farther(square(p.x - cx, p.y - cy, p.z - cz));
            }
    }

    // A distance d (the root of `sq`) between two bodies after `step` steps.
    void nearer(double d, double sq, std::uint64_t step)
    {
        if (!(d >= closest_)) { // NaN first, then any nearer
            closest_ = d;
            closest_square_ = sq;
            closest_time_ = static_cast<double>(step) * s_.dt;
        }
    }

    // A body's squared distance from the centre of mass. The farthest
    // distance is the root of the largest square, since the root only grows
    // with its square (NaNs count for neither).
    void farther(double sq)
    {
        if (sq > farthest_square_)
            farthest_square_ = sq;
    }

    static double square(double x, double y, double z) { return x * x + y * y + z * z; }
    const SystemState& s_;
    double closest_ = std::numeric_limits<double>::infinity(), closest_time_ = 0;
    // The square of closest_, and the largest square of a distance from the
    // centre of mass seen (-1 before any).
    double closest_square_ = std::numeric_limits<double>::infinity(), farthest_square_ = -1;
};

// Grid point k on its way: its system with the varied values (after the
// --set ones, frame=com (`frame`) after them all), its row's first fields
// (index, varied values), the invariants at the start and what watches
// its run. Held by pointer: the observer refers to the system.
struct Point {
    std::uint64_t k = 0;
    SystemState s;
    std::vector<std::string> row;
    RunEnding end;
    Invariants start;
    std::optional<Measures> observer;

    // A fresh observer, which has seen the start.
    void watch()
    {
        observer.emplace(s);
        if (!end.refused())
            observer->look(0, true);
    }
};

std::unique_ptr<Point> prepare_point(const SystemState& base, const Overrides& frame, const Grid& g,
                                     std::uint64_t k)
{
    auto p = std::make_unique<Point>();
    p->k = k;
    p->s = copy_state(base);
    p->row.push_back(std::to_string(k));
    for (std::size_t a = 0; a < g.axes.size(); ++a) {
        const std::string& value = g.value(a, k);
        apply_value(p->s, g.axes[a].key, value, "--vary");
        p->row.push_back(value);
    }
    // A point without a centre of mass is refused, as a run that could not start.
    if (frame.centre_of_mass && !move_to_centre_of_mass(p->s)) {
        p->end.fault_code = "refused";
        p->end.fault = "frame=com: the active bodies' masses sum to 0";
        p->end.no_step = true;
    }
    p->start = invariants(p->s, true);
    p->watch();
    return p;
}

// The whole row once the run has ended: the first fields, the summary and
// the measures.
std::vector<std::string> row_of(Point& p)
{
    std::vector<std::string> row = std::move(p.row);
    for (std::string& f : summary_fields(summarize(p.s, p.start, p.end)))
        row.push_back(std::move(f));
    for (std::string& f : p.observer->fields())
        row.push_back(std::move(f));
    return row;
}

// The point's run the ordinary way, run_simulation's, and its row.
std::vector<std::string> run_ordinary(Point& p, Size size)
{
    if (!p.end.refused()) {
        NullSurface surface(size.w, size.h);
        p.end = run_catching([&] { return run_simulation(p.s, surface, &*p.observer); });
        // A fault before the first step leaves no end to compare, as in `run`.
        p.end.no_step = !p.end.fault.empty() && !p.end.refused() && !p.observer->reached;
    }
    return row_of(p);
}

// The row of grid point k, the ordinary way.
std::vector<std::string> run_point(const SystemState& base, const Overrides& frame, const Grid& g,
                                   std::uint64_t k, Size size)
{
    return run_ordinary(*prepare_point(base, frame, g, k), size);
}

// How points of two bodies go, from VEXORBIA_SWEEP_LANES: in lanes (by
// default; with the guarded step where the processor has it), =x87 in
// lanes of x87 code, =0 the ordinary way. The tests compare the three.
enum class LaneWay { guarded, x87, none };

LaneWay lane_way()
{
    const char* v = std::getenv("VEXORBIA_SWEEP_LANES");
    const std::string way = v ? v : "";
    return way == "0" ? LaneWay::none : way == "x87" ? LaneWay::x87 : LaneWay::guarded;
}

// Points of two bodies on one thread, up to InterleavedPairs::width at a
// time, stepped side by side (see sim/interleaved_pairs.h). A point whose
// run is not one the lanes make exactly goes the ordinary way from its
// start, so its row is run_ordinary's.
class PointLanes {
public:
    using Done = std::function<void(std::uint64_t, std::vector<std::string>)>;

    explicit PointLanes(Size size) : size_(size) {}

    int count() const { return count_; }
    // Never while empty (a build without lanes has room for none).
    bool full() const { return count_ > 0 && count_ >= pairs_.capacity(); }

    // Takes the point into a lane when the lanes run it exactly, else
    // hands it back.
    std::unique_ptr<Point> add(std::unique_ptr<Point> p)
    {
        if (p->end.refused() || !pairs_.start(count_, p->s, size_.w, size_.h))
            return p;
        lane_[count_++] = {std::move(p), 0};
        return nullptr;
    }

    // Steps every lane until a run ends or a step needs the careful way,
    // then hands each such point's row to `done` and frees its lane; false
    // at a stop signal (looked at every 256 steps).
    bool run(const Done& done)
    {
        InterleavedPairs::Steps steps;
        for (std::uint32_t round = 1;; ++round) {
            steps = pairs_.step(count_);
            for (int i = 0; i < count_; ++i)
                if (!(steps.flagged >> i & 1)) {
                    Lane& l = lane_[i];
                    l.point->observer->look_pair(++l.done, pairs_.position(i, 0),
                                                 pairs_.position(i, 1));
                }
            if (steps.flagged | steps.ended)
                break;
            if (round % 256 == 0 && InterruptCatcher::interrupted())
                return false;
        }
        // From the last lane down, so that the lane moved into a freed one
        // has been looked at.
        for (int i = count_ - 1; i >= 0; --i) {
            const bool again = steps.flagged >> i & 1;
            if (!again && !(steps.ended >> i & 1))
                continue;
            Lane& l = lane_[i];
            Point& p = *l.point;
            if (again) {
                p.watch();
                done(p.k, run_ordinary(p, size_));
            } else {
                pairs_.finish(i, p.s);
                p.end.steps = l.done;
                done(p.k, row_of(p));
            }
            if (i != --count_) {
                pairs_.move(count_, i);
                l = std::move(lane_[count_]);
            }
            lane_[count_] = {};
        }
        return true;
    }

private:
    struct Lane {
        std::unique_ptr<Point> point;
        std::uint64_t done = 0; // steps made
    };
    Size size_;
    InterleavedPairs pairs_;
    Lane lane_[InterleavedPairs::width];
    int count_ = 0;
};

using RowOut = std::function<void(std::uint64_t, const std::vector<std::string>&)>;

// Runs the points of `range` on up to `jobs` threads and hands each row to
// `emit` on this thread, in index order. At most a window of rows made
// ahead of the next one to go out waits in memory, whatever the grid. When
// a thread cannot be made the sweep goes on with those there are (with
// none, on this thread alone). Returns early after a stop signal.
void run_points(const SystemState& base, const Overrides& frame, const Grid& g, PointRange range,
                Size size, unsigned jobs, bool counted, const RowOut& emit)
{
    const bool tty = counted && isatty(STDERR_FILENO) == 1;
    const auto progress = [&](std::uint64_t k) {
        if (tty)
            std::fprintf(stderr, "\rsweep: %llu of %llu runs\033[K",
                         static_cast<unsigned long long>(k + 1 - range.first),
                         static_cast<unsigned long long>(range.last - range.first));
    };
    const std::uint64_t points = range.last - range.first;
    const unsigned wanted = static_cast<unsigned>(std::min<std::uint64_t>(jobs, points));
    // Rows made ahead wait in a window of slots; the threads are woken for
    // room in batches of an eighth of it, not for every row.
    const std::uint64_t window = std::max<std::uint64_t>(1024, 64 * std::uint64_t{wanted});

    struct Slot {
        bool ready = false;
        std::vector<std::string> row;
    };
    std::vector<Slot> slots(static_cast<std::size_t>(window));
    std::mutex lock;
    std::condition_variable space, ready; // a window slot came free; the next row is there
    std::uint64_t next = range.first, written = range.first;
    bool quit = false;
    std::exception_ptr failure;
    const LaneWay way = lane_way();
    InterleavedPairs::use_guarded(way == LaneWay::guarded);
    const bool lanes_wanted = way != LaneWay::none && InterleavedPairs::available();
    // Hands a row to its slot, and wakes the writer when it is the next one.
    const auto deposit = [&](std::uint64_t k, std::vector<std::string> row) {
        bool wanted_next;
        {
            const std::lock_guard<std::mutex> hold(lock);
            slots[static_cast<std::size_t>(k % window)] = {true, std::move(row)};
            wanted_next = k == written;
        }
        if (wanted_next)
            ready.notify_one();
    };
    // Each thread takes points while it has lanes free and there are
    // points enough left for every thread, and waits for room in the
    // window only with no lane busy (its own points may be the ones the
    // window waits for).
    const auto work = [&] {
        // On the heap: on this thread's stack they moved the ordinary run's
        // frame to addresses where its clock's conversion through memory
        // ran six times slower (measured; nothing else differed).
        const auto held = std::make_unique<PointLanes>(size);
        PointLanes& lanes = *held;
        try {
            for (;;) {
                while (!lanes.full()) {
                    std::uint64_t k;
                    {
                        std::unique_lock<std::mutex> hold(lock);
                        const auto room = [&] {
                            return quit || next >= range.last || next < written + window;
                        };
                        if (lanes.count() == 0)
                            space.wait(hold, room);
                        else if (!room())
                            break;
                        if (quit || InterruptCatcher::interrupted())
                            return;
                        // A second lane only while no thread need go without.
                        if (next >= range.last || (lanes.count() > 0 && range.last - next < wanted))
                            break;
                        k = next++;
                    }
                    std::unique_ptr<Point> p = prepare_point(base, frame, g, k);
                    if (lanes_wanted)
                        p = lanes.add(std::move(p));
                    if (p)
                        deposit(k, run_ordinary(*p, size));
                }
                if (lanes.count() == 0 || !lanes.run(deposit))
                    return;
            }
        } catch (...) { // out of memory copying the system
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (!failure)
                    failure = std::current_exception();
                quit = true;
            }
            ready.notify_one();
        }
    };

    std::vector<std::thread> threads;
    // However this ends, the threads are told to quit and joined.
    struct Joiner {
        std::vector<std::thread>& threads;
        std::mutex& lock;
        std::condition_variable& space;
        bool& quit;
        ~Joiner()
        {
            {
                const std::lock_guard<std::mutex> hold(lock);
                quit = true;
            }
            space.notify_all();
            for (std::thread& t : threads)
                t.join();
        }
    } joiner{threads, lock, space, quit};
    for (unsigned t = 0; t < wanted; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error& e) {
            std::cerr << "vexorbia-cli: sweep: " << t << " of " << wanted
                      << " threads could be made (" << e.code().message() << "); going on with "
                      << (t ? std::to_string(t) : "this one alone") << '\n';
            break;
        }
    }

    if (threads.empty()) {
        for (std::uint64_t k = range.first; k < range.last && !InterruptCatcher::interrupted();
             ++k) {
            emit(k, run_point(base, frame, g, k, size));
            progress(k);
        }
    } else {
        while (written < range.last) {
            std::vector<std::string> row;
            {
                std::unique_lock<std::mutex> hold(lock);
                // A signal cannot wake the wait: look at the stop every 50 ms.
                while (!quit && !slots[static_cast<std::size_t>(written % window)].ready &&
                       !InterruptCatcher::interrupted())
                    ready.wait_for(hold, std::chrono::milliseconds(50));
                if (quit || InterruptCatcher::interrupted())
                    break;
                Slot& slot = slots[static_cast<std::size_t>(written % window)];
                row = std::move(slot.row);
                slot = {};
                ++written;
            }
            if (written % (window / 8) == 0)
                space.notify_all();
            emit(written - 1, row);
            progress(written - 1);
        }
    }
    if (tty)
        std::fputs("\r\033[K", stderr);
    std::exception_ptr failed;
    {
        const std::lock_guard<std::mutex> hold(lock);
        failed = failure;
    }
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace

CLI::App* add_sweep(CLI::App& app, SweepOptions& o)
{
    CLI::App* sweep = app.add_subcommand(
        "sweep",
        "Run a grid of systems made by varying keys of one file and write one CSV row "
        "per run");
    sweep
        ->add_option("FILE", o.file,
                     "System file (.ssf), - for standard input; without it the "
                     "built-in system")
        ->type_name("PATH");
    sweep
        ->add_option("--vary", o.vary,
                     "Vary a key (as --set takes it, units too) over COUNT "
                     "values from FROM to TO, evenly, or geometrically with "
                     "KEY=FROM:TO:COUNT:log, or over the values KEY=V1,V2,...; "
                     "repeatable, the last one varies fastest")
        ->type_name("KEY=FROM:TO:COUNT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    sweep
        ->add_option("--set", o.sets,
                     "Change a field after reading the file, before varying "
                     "(frame=com after varying); repeatable")
        ->type_name("KEY=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    sweep->add_option("--out", o.out, "Where to write the rows (CSV); - for standard output")
        ->type_name("PATH")
        ->required();
    sweep->add_option("--size", o.size, "Drawing area in pixels, as for run")
        ->type_name("WxH")
        ->check(CLI::Validator(size_error, ""))
        ->default_str("800x600");
    sweep->add_option("--jobs", o.jobs, "Runs at the same time (default: one per core)")
        ->type_name("N")
        ->check(CLI::Range(1u, 4096u).description(""));
    CLI::Option* index = sweep
                             ->add_option("--index", o.index,
                                          "Run only grid point K (from 0) "
                                          "and write its row")
                             ->type_name("K");
    CLI::Option* shard = sweep
                             ->add_option("--shard", o.shard,
                                          "Run only the K-th (from 0) of N "
                                          "blocks of the grid's points, "
                                          "for a job array of N tasks")
                             ->type_name("K/N")
                             ->excludes(index);
    sweep
        ->add_option("--meta", o.meta,
                     "Where the sidecar goes (JSON: version, system's SHA-256, "
                     "--set, grid, shard); default: beside --out as "
                     "OUT.meta.json, none for --out -")
        ->type_name("PATH");
    sweep
        ->add_option("--merge", o.merge,
                     "Join parts written with --index or --shard (each "
                     "with its sidecar) into the whole sweep's file; - "
                     "for standard input")
        ->type_name("PATH")
        ->expected(1, -1)
        ->excludes(index)
        ->excludes(shard);
    CLI::Option* map = sweep
                           ->add_option("--map", o.map,
                                        "With two varied keys, draw the grid as "
                                        "a colour map with a legend (PNG)")
                           ->type_name("PATH")
                           ->excludes(index)
                           ->excludes(shard);
    sweep
        ->add_option("--value", o.value,
                     "The column the map shows, e.g. energy_drift, fault, "
                     "escaping, active")
        ->type_name("COLUMN")
        ->needs(map);
    map->needs("--value");
    sweep->footer(
        "Rows are in index order whatever --jobs says; runs that fault are rows with "
        "their fault. Beside --out goes OUT.meta.json, which --merge checks.\n"
        "Sweeps across machines (GNU parallel, Slurm): sweeps.md in the documentation.\n");
    return sweep;
}

namespace {

// Where the sidecar goes: --meta, else beside --out when that is (or will
// be) a regular file; "" for standard output, a pipe or a device.
std::string sidecar_of(const SweepOptions& o)
{
    if (!o.meta.empty())
        return o.meta;
    struct stat st {};
    if (o.out == "-" || (::stat(o.out.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
        return "";
    return sidecar_path(o.out);
}

// The usage error for outputs that would overwrite the system file, a part
// being merged (or its sidecar) or each other, or that would both go to
// standard output; "" when there is none.
std::string clashing_outputs(const SweepOptions& o)
{
    std::vector<NamedOutput> outputs{{"--out", o.out}, {"--map", o.map}};
    if (const std::string meta = sidecar_of(o); !meta.empty())
        outputs.push_back({o.meta.empty() ? "--out's sidecar" : "--meta", meta});
    std::string clash = clashing_paths(o.file, outputs);
    for (std::size_t k = 0; k < o.merge.size() && clash.empty(); ++k)
        if (o.merge[k] != "-") {
            std::vector<NamedOutput> named{{"--merge", o.merge[k]},
                                           {"--merge's sidecar", sidecar_path(o.merge[k])}};
            named.insert(named.end(), outputs.begin(), outputs.end());
            clash = clashing_paths("", named);
        }
    if (clash.empty() && std::count(o.merge.begin(), o.merge.end(), "-") > 1)
        clash = "--merge can read standard input (-) once only";
    if (clash.empty() && o.file == "-" && std::count(o.merge.begin(), o.merge.end(), "-"))
        clash = "FILE and --merge cannot both read standard input (-)";
    return clash;
}

// The system every point starts from: the file (or the built-in system)
// with the --set changes, and the sidecar's record of it. A --vary key that
// names no body of it fails here, before any run.
SystemState base_system(const SweepOptions& o, const Grid& grid, SweepMeta& meta)
{
    SystemState base;
    set_defaults(base);
    if (o.file.empty()) {
        meta.system = "built-in";
        meta.system_sha256 = sha256_hex(system_file_text(base));
    } else {
        const std::string bytes = system_bytes(o.file);
        meta.system = o.file == "-" ? standard_input : o.file;
        meta.system_sha256 = sha256_hex(bytes);
        base = parse_system_file(bytes, meta.system);
    }
    const Overrides sets = parse_overrides(o.sets);
    apply_fields(base, sets);
    SystemState probe = copy_state(base);
    for (const Axis& a : grid.axes)
        apply_value(probe, a.key, a.values.front(), "--vary");
    return base;
}

// The outputs, opened before any run or merge so that a path that cannot
// be written fails at once; one never committed leaves no trace.
struct SweepOutputs {
    std::optional<OutputFile> out, map, meta;

    explicit SweepOutputs(const SweepOptions& o)
    {
        out.emplace(o.out, NewFileMode::readable);
        if (!o.map.empty())
            map.emplace(o.map, NewFileMode::readable);
        if (const std::string path = sidecar_of(o); !path.empty())
            meta.emplace(path, NewFileMode::readable);
    }

    // Puts every file in place: the rows first, the sidecar last.
    void commit(const SweepMap* m, const SweepMeta& record)
    {
        out->commit();
        if (map) {
            m->write(*map);
        }
        if (meta) {
            meta->write(meta_json(record));
            meta->commit();
        }
    }
};

int stopped(const SweepOptions& o)
{
    std::cerr << "vexorbia-cli: stopped; " << (o.out == "-" ? "standard output" : o.out)
              << " not written\n";
    return InterruptCatcher::exit_code();
}

} // namespace

int sweep_command(const SweepOptions& o)
{
    if (o.merge.empty() && o.vary.empty())
        return usage_error("sweep needs --vary (or --merge)");
    if (const std::string clash = clashing_outputs(o); !clash.empty())
        return usage_error(clash);
    std::optional<Grid> vary;
    if (!o.vary.empty())
        vary = make_grid(o.vary);
    const auto interrupted = [] { return InterruptCatcher::interrupted(); };

    if (!o.merge.empty()) {
        // Stops are caught from here on: whatever is being written is
        // dropped, its temporary removed (a merge held up reading a pipe
        // ends at the second signal).
        const InterruptCatcher catcher;
        Merge merge(o.merge, vary);
        std::optional<SweepMap> map;
        if (!o.map.empty())
            map.emplace(merge.grid(), o.value);
        SweepOutputs outputs(o);
        outputs.out->write(csv_line(header(merge.grid())));
        const bool done = merge.run(
            [&](std::uint64_t, const std::vector<std::string>& fields, const std::string& line) {
                outputs.out->write(line);
                outputs.out->write("\n");
                if (map)
                    map->add(fields[map->column()]);
            },
            interrupted);
        if (!done || interrupted())
            return stopped(o);
        outputs.commit(map ? &*map : nullptr, merge.meta());
        return combined_exit({ok, stop_status()});
    }

    const Grid& grid = *vary;
    PointRange range{0, grid.points};
    if (o.index) {
        range.first = grid_point(*o.index, grid);
        range.last = range.first + 1;
    } else if (o.shard) {
        range = parse_shard(*o.shard, grid.points);
    }
    std::optional<SweepMap> map;
    if (!o.map.empty())
        map.emplace(grid, o.value);
    const std::optional<Size> size = parse_size(o.size);
    SweepMeta meta{program_version,
                   "",
                   "",
                   o.sets,
                   std::to_string(size->w) + "x" + std::to_string(size->h),
                   grid.texts(),
                   grid.points,
                   o.shard.value_or(""),
                   range};
    const SystemState base = base_system(o, grid, meta);
    const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    // Stops are caught from here on, once the system is read: the runs end
    // and whatever is being written is dropped, its temporary removed.
    const InterruptCatcher catcher;
    SweepOutputs outputs(o);
    outputs.out->write(csv_line(header(grid)));
    Overrides frame;
    frame.centre_of_mass = parse_overrides(o.sets).centre_of_mass;
    run_points(base, frame, grid, range, *size, jobs, o.progress,
               [&](std::uint64_t, const std::vector<std::string>& row) {
                   outputs.out->write(csv_line(row));
                   if (map)
                       map->add(row[map->column()]);
               });
    if (interrupted())
        return stopped(o);
    outputs.commit(map ? &*map : nullptr, meta);
    return combined_exit({ok, stop_status()}); // a stop while writing is still a stop
}

} // namespace vx::cli
