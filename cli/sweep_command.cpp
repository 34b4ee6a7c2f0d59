#include "cli/sweep_command.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "cli/energy.h"
#include "cli/outputs.h"
#include "cli/overrides.h"
#include "cli/progress.h"
#include "cli/size.h"
#include "cli/summary.h"
#include "cli/sweep_grid.h"
#include "cli/sweep_map.h"
#include "cli/sweep_table.h"
#include "cli/usage.h"
#include "io/output_file.h"
#include "io/system_file.h"
#include "sim/run.h"
#include "sim/surface.h"

namespace vx::cli {

namespace {

class StopOnInterrupt : public RunObserver {
public:
    bool keep_going(const RunProgress&) override { return !InterruptCatcher::interrupted(); }
};

// The row of grid point k: index, varied values, summary.
std::vector<std::string> run_point(const SystemState& base, const Grid& g, std::uint64_t k,
                                   Size size)
{
    SystemState s = copy_state(base);
    std::vector<std::string> row{std::to_string(k)};
    const std::vector<std::size_t> pos = g.position(k);
    for (std::size_t a = 0; a < g.axes.size(); ++a) {
        const std::string& value = g.axes[a].values[pos[a]];
        apply_value(s, g.axes[a].key, value, "--vary");
        row.push_back(value);
    }
    const Invariants start = invariants(s, true);
    NullSurface surface(size.w, size.h);
    StopOnInterrupt observer;
    const RunEnding end = run_catching([&] { return run_simulation(s, surface, &observer); });
    for (std::string& f : summary_fields(summarize(s, start, end)))
        row.push_back(std::move(f));
    return row;
}

// Runs the points [first, last) on `jobs` threads; rows in index order.
std::vector<std::vector<std::string>> run_points(const SystemState& base, const Grid& g,
                                                 std::uint64_t first, std::uint64_t last,
                                                 Size size, unsigned jobs)
{
    std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(last - first));
    std::atomic<std::uint64_t> next{first};
    std::atomic<std::uint64_t> done{0};
    std::mutex failure_lock;
    std::exception_ptr failure;
    const bool tty = isatty(STDERR_FILENO) == 1;
    const auto work = [&] {
        for (std::uint64_t k; (k = next++) < last && !InterruptCatcher::interrupted();) {
            try {
                rows[static_cast<std::size_t>(k - first)] = run_point(base, g, k, size);
            } catch (...) { // out of memory copying the system
                const std::lock_guard<std::mutex> hold(failure_lock);
                failure = std::current_exception();
                next = last;
            }
            const std::uint64_t n = ++done;
            if (tty) {
                const std::lock_guard<std::mutex> hold(failure_lock);
                std::fprintf(stderr, "\rsweep: %llu of %llu runs\033[K",
                             static_cast<unsigned long long>(n),
                             static_cast<unsigned long long>(last - first));
            }
        }
    };
    std::vector<std::thread> threads;
    const unsigned n = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(last - first)));
    for (unsigned t = 1; t < n; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    if (tty)
        std::fputs("\r\033[K", stderr);
    if (failure)
        std::rethrow_exception(failure);
    return rows;
}

} // namespace

CLI::App* add_sweep(CLI::App& app, SweepOptions& o)
{
    CLI::App* sweep = app.add_subcommand(
        "sweep", "Run a grid of systems made by varying keys of one file and write one CSV row "
                 "per run");
    sweep->add_option("FILE", o.file, "System file (.ssf), - for standard input; without it the "
                                      "built-in system")
        ->type_name("PATH");
    sweep->add_option("--vary", o.vary, "Vary a key (as --set takes it) over COUNT values from "
                                        "FROM to TO; repeatable, the last one varies fastest")
        ->type_name("KEY=FROM:TO:COUNT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    sweep->add_option("--set", o.sets, "Change a field after reading the file, before varying; "
                                       "repeatable")
        ->type_name("KEY=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    sweep->add_option("--out", o.out, "Where to write the rows (CSV); - for standard output")->type_name("PATH")->required();
    sweep->add_option("--size", o.size, "Drawing area in pixels, as for run")
        ->type_name("WxH")
        ->check(CLI::Validator(size_error, ""))
        ->default_str("800x600");
    sweep->add_option("--jobs", o.jobs, "Runs at the same time (default: one per core)")
        ->type_name("N")
        ->check(CLI::Range(1u, 4096u).description(""));
    CLI::Option* index = sweep->add_option("--index", o.index, "Run only grid point K (from 0) "
                                                               "and write its row")
                             ->type_name("K");
    sweep->add_option("--merge", o.merge, "Join the rows of parts written with --index (or "
                                              "any sweeps of the same keys) in index order; - "
                                              "for standard input")
            ->type_name("PATH")
            ->expected(1, -1)
            ->excludes(index);
    CLI::Option* map = sweep->add_option("--map", o.map, "With two varied keys, draw the grid as "
                                                         "a colour map with a legend (PNG)")
                           ->type_name("PATH")
                           ->excludes(index);
    sweep->add_option("--value", o.value, "The column the map shows, e.g. energy_drift, fault, "
                                          "escaping, active")
        ->type_name("COLUMN")
        ->needs(map);
    map->needs("--value");
    sweep->footer("Rows are in index order whatever --jobs says; runs that fault are rows with "
                  "their fault.\nSweeps across machines (GNU parallel, Slurm): sweeps.md in the documentation.\n");
    return sweep;
}

namespace {

// The usage error for outputs that would overwrite the system file, a part
// being merged or each other, or that would both go to standard output;
// "" when there is none.
std::string clashing_outputs(const SweepOptions& o)
{
    const std::vector<NamedOutput> outputs{{"--out", o.out}, {"--map", o.map}};
    std::string clash = clashing_paths(o.file, outputs);
    for (std::size_t k = 0; k < o.merge.size() && clash.empty(); ++k)
        if (o.merge[k] != "-")
            clash = clashing_paths("", {{"--merge", o.merge[k]}, outputs[0], outputs[1]});
    if (clash.empty() && std::count(o.merge.begin(), o.merge.end(), "-") > 1)
        clash = "--merge can read standard input (-) once only";
    return clash;
}

// A map needs two varied keys and a column of the rows.
void check_map(const SweepOptions& o, const Grid& grid)
{
    if (grid.axes.size() != 2)
        throw OverrideError("--map needs two varied keys; the sweep has " +
                            std::to_string(grid.axes.size()));
    const std::vector<std::string> columns = header(grid);
    if (std::find(columns.begin() + 1, columns.end(), o.value) == columns.end())
        throw OverrideError("--value " + o.value + ": no such column; the columns are " +
                            join({columns.begin() + 1, columns.end()}, ", "));
}

// The system every point starts from: the file (or the built-in system)
// with the --set changes; a --vary key that names no body of it fails here,
// before any run.
SystemState base_system(const SweepOptions& o, const Grid& grid)
{
    SystemState base;
    set_defaults(base);
    if (!o.file.empty())
        read_input(o.file, base);
    apply_overrides(base, o.sets);
    SystemState probe = copy_state(base);
    for (const Axis& a : grid.axes)
        apply_value(probe, a.key, a.values.front(), "--vary");
    return base;
}

} // namespace

int sweep_command(const SweepOptions& o)
{
    if (o.merge.empty() && o.vary.empty())
        return usage_error("sweep needs --vary (or --merge)");
    if (const std::string clash = clashing_outputs(o); !clash.empty())
        return usage_error(clash);
    std::optional<Grid> grid;
    if (!o.vary.empty())
        grid = make_grid(o.vary);
    if (!o.map.empty() && grid)
        check_map(o, *grid);

    // Both outputs are opened before any run, so that a path that cannot be
    // written fails at once; one never written leaves no trace.
    std::optional<OutputFile> out, map;
    const auto open_outputs = [&] {
        out.emplace(o.out, NewFileMode::readable);
        if (!o.map.empty())
            map.emplace(o.map, NewFileMode::readable);
    };
    SweepTable table;
    if (!o.merge.empty()) {
        open_outputs();
        table = merge_parts(o.merge, grid); // FILE and --set made the rows already
    } else {
        std::uint64_t first = 0, last = grid->points;
        if (o.index) {
            first = grid_point(*o.index, *grid);
            last = first + 1;
        }
        const SystemState base = base_system(o, *grid);
        table.columns = header(*grid);
        table.varied = grid->axes.size();
        const unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
        const InterruptCatcher catcher;
        open_outputs();
        table.rows = run_points(base, *grid, first, last, *parse_size(o.size), jobs);
        if (InterruptCatcher::interrupted()) {
            std::cerr << "vexorbia-cli: stopped; " << o.out << " not written\n";
            return InterruptCatcher::exit_code();
        }
    }
    if (!o.map.empty() && table.varied != 2)
        throw OverrideError("--map needs two varied keys; the sweep has " +
                            std::to_string(table.varied));
    write_table(table, *out);
    if (map)
        write_sweep_map(table, o.value, *map);
    return ok;
}

} // namespace vx::cli
