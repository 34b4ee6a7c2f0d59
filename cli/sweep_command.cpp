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
#include "cli/exit_status.h"
#include "cli/outputs.h"
#include "cli/overrides.h"
#include "cli/progress.h"
#include "cli/size.h"
#include "cli/summary.h"
#include "cli/sweep_map.h"
#include "cli/usage.h"
#include "io/output_file.h"
#include "io/system_file.h"
#include "sim/run.h"
#include "sim/surface.h"

namespace vx::cli {

namespace {

// One varied key and the texts of its values, as --set would take them.
struct Axis {
    OverrideKey key;
    std::vector<std::string> values;
};

// KEY=FROM:TO:COUNT: COUNT values evenly from FROM to TO, both included
// (FROM alone for a COUNT of 1); whole numbers for ox, oy and oz.
Axis parse_vary(const std::string& text)
{
    const std::string where = "--vary " + text + ": ";
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos)
        throw OverrideError(where + "expected KEY=FROM:TO:COUNT");
    Axis axis{parse_key(text.substr(0, eq), "--vary"), {}};
    const std::string range = text.substr(eq + 1);
    const std::size_t c1 = range.find(':');
    const std::size_t c2 = c1 == std::string::npos ? c1 : range.find(':', c1 + 1);
    if (c2 == std::string::npos || range.find(':', c2 + 1) != std::string::npos)
        throw OverrideError(where + "expected KEY=FROM:TO:COUNT");
    const std::optional<double> from = read_real_text(range.substr(0, c1));
    const std::optional<double> to = read_real_text(range.substr(c1 + 1, c2 - c1 - 1));
    const std::string count_text = range.substr(c2 + 1);
    if (!from || !to || !std::isfinite(*from) || !std::isfinite(*to))
        throw OverrideError(where + "FROM and TO must be finite reals");
    if (count_text.empty() || count_text.size() > 6 ||
        count_text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(count_text) < 1)
        throw OverrideError(where + "COUNT must be a whole number from 1 to 999999");
    const int count = std::stoi(count_text);
    for (int i = 0; i < count; ++i) {
        const double v = count == 1       ? *from
                         : i == count - 1 ? *to
                                          : *from + (*to - *from) * i / (count - 1);
        if (axis.key.is_integer()) {
            const double r = std::nearbyint(v);
            if (!(r >= INT32_MIN && r <= INT32_MAX))
                throw OverrideError(where + "the values must fit a 32-bit integer");
            axis.values.push_back(std::to_string(static_cast<std::int32_t>(r)));
        } else {
            axis.values.push_back(real_text(v));
        }
    }
    return axis;
}

struct Grid {
    std::vector<Axis> axes;
    std::uint64_t points = 1;

    // The value index on each axis of grid point k; the last axis runs
    // fastest.
    std::vector<std::size_t> position(std::uint64_t k) const
    {
        std::vector<std::size_t> pos(axes.size());
        for (std::size_t a = axes.size(); a-- > 0;) {
            pos[a] = static_cast<std::size_t>(k % axes[a].values.size());
            k /= axes[a].values.size();
        }
        return pos;
    }
};

Grid make_grid(const std::vector<std::string>& vary)
{
    Grid g;
    for (const std::string& v : vary) {
        g.axes.push_back(parse_vary(v));
        g.points *= g.axes.back().values.size();
        if (g.points > 100000000)
            throw OverrideError("--vary: more than 100000000 grid points");
    }
    return g;
}

// The grid point --index names: the text must be a whole number below the
// number of points; the messages show it as typed.
std::uint64_t grid_point(const std::string& text, const Grid& g)
{
    const std::string range = "the grid has " + std::to_string(g.points) + " points, 0 to " +
                              std::to_string(g.points - 1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        throw OverrideError("--index " + text + ": not a point of the grid; " + range);
    // The grid has at most 100000000 points: more digits are off it.
    const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
    if (digits.size() > 9 || std::stoull(digits) >= g.points)
        throw OverrideError("--index " + text + ": " + range);
    return std::stoull(digits);
}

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

std::vector<std::string> header(const Grid& g)
{
    std::vector<std::string> h{"index"};
    for (const Axis& a : g.axes)
        h.push_back(a.key.text);
    for (const std::string& c : summary_columns())
        h.push_back(c);
    return h;
}

std::string join(const std::vector<std::string>& fields, const char* separator)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? separator : "") + fields[i];
    return line;
}

std::string csv_line(const std::vector<std::string>& fields) { return join(fields, ",") + '\n'; }

std::vector<std::string> split_csv(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

void write_table(const SweepTable& t, OutputFile& out)
{
    out.write(csv_line(t.columns));
    for (const auto& row : t.rows)
        out.write(csv_line(row));
    out.commit();
}

// The varied keys are the columns between the index and the summary's.
std::size_t varied_columns(const std::vector<std::string>& columns)
{
    return columns.size() - 1 - summary_columns().size();
}

// Reads the parts ("-" is standard input, which may hold several parts one
// after the other: a repeated header line is skipped), checks that they
// have the same columns and no index twice, and joins their rows in index
// order.
SweepTable merge_parts(const std::vector<std::string>& parts, const std::optional<Grid>& grid)
{
    SweepTable t;
    std::map<std::uint64_t, std::pair<std::vector<std::string>, std::string>> rows;
    const std::string first = parts.front() == "-" ? standard_input : parts.front();
    for (const std::string& path : parts) {
        const std::string part = path == "-" ? standard_input : path;
        std::ifstream file;
        if (path != "-") {
            file.open(path);
            if (!file)
                throw FileError(part, "cannot open");
        }
        std::istream& in = path == "-" ? std::cin : file;
        std::string line;
        if (!std::getline(in, line))
            throw FileError(part, "empty: no header line");
        const std::vector<std::string> columns = split_csv(line);
        if (columns.size() < 1 + summary_columns().size() || columns[0] != "index")
            throw FileError(part, "no sweep result: the header starts \"" + line.substr(0, 40) +
                                      "\"");
        if (t.columns.empty())
            t.columns = columns;
        else if (columns != t.columns)
            throw FileError(part, "its columns differ from those of " + first);
        const std::string header = line;
        for (int number = 2; std::getline(in, line); ++number) {
            if (line == header)
                continue;
            std::vector<std::string> row = split_csv(line);
            const std::string& index = row.empty() ? line : row[0];
            if (row.size() != columns.size() || index.empty() ||
                index.find_first_not_of("0123456789") != std::string::npos || index.size() > 19)
                throw FileError(part, "line " + std::to_string(number) + ": no row of " +
                                          std::to_string(columns.size()) + " fields");
            const std::uint64_t k = std::stoull(index);
            const auto [it, fresh] = rows.try_emplace(k, std::move(row), part);
            if (!fresh)
                throw FileError(part, "index " + index + " is in " + it->second.second + " too");
        }
    }
    const std::uint64_t expected =
        grid ? grid->points : rows.empty() ? 0 : rows.rbegin()->first + 1;
    for (std::uint64_t k = 0; k < expected; ++k)
        if (!rows.count(k))
            throw FileError("--merge", "the parts have no row for index " + std::to_string(k) +
                                           " of " + std::to_string(expected));
    if (grid && !rows.empty() && rows.rbegin()->first >= grid->points)
        throw FileError(rows.rbegin()->second.second,
                        "index " + std::to_string(rows.rbegin()->first) + " is off the grid of " +
                            std::to_string(grid->points) + " points");
    t.varied = varied_columns(t.columns);
    for (auto& [k, row] : rows)
        t.rows.push_back(std::move(row.first));
    return t;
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
    return combined_exit({ok, stop_status()}); // a stop while writing is still a stop
}

} // namespace vx::cli
