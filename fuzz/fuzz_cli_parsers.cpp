// SPDX-License-Identifier: MIT
// The command line's parsers on any text: --vary, --set, --view, "%d"
// paths, --shard, and the merge reader. The first byte picks the parser.
// Each refuses with its own error or gives what reads back; a part that
// merges is exactly what a sweep writes, so its rows joined again are its
// bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "cli/overrides.h"
#include "cli/sweep_grid.h"
#include "cli/sweep_meta.h"
#include "cli/sweep_table.h"
#include "cli/views.h"
#include "fuzz/fuzz_check.h"
#include "io/file_error.h"
#include "sim/body.h"

namespace {

using namespace vx::cli;
using vx::fuzz::check;

void vary(const std::string& t)
{
    Grid g;
    try {
        g = make_grid({t});
    } catch (const OverrideError&) {
        return;
    }
    const std::vector<std::string> h = header(g);
    check(std::set<std::string>(h.begin(), h.end()).size() == h.size(), "a column name twice");
    vx::SystemState s;
    vx::set_defaults(s);
    if (g.axes[0].key.body > s.body_count)
        return; // refused for its body, whatever the value
    // Each value --vary made is one that --set takes: some 16 of them.
    const std::vector<std::string>& values = g.axes[0].values;
    for (std::size_t i = 0; i < values.size(); i += std::max<std::size_t>(1, values.size() / 16))
        try {
            apply_value(s, g.axes[0].key, values[i], "--vary");
        } catch (const OverrideError& e) {
            vx::fuzz::fail(std::string("--vary made ") + values[i] + ": " + e.what());
        }
}

void sets(const std::string& t)
{
    vx::SystemState s;
    vx::set_defaults(s);
    std::vector<std::string> list;
    for (std::size_t start = 0; start <= t.size();) {
        const std::size_t end = std::min(t.find('\n', start), t.size());
        list.push_back(t.substr(start, end - start));
        start = end + 1;
    }
    try {
        apply_overrides(s, list);
    } catch (const OverrideError&) {}
}

void view(const std::string& t)
{
    const std::optional<ViewArg> v = parse_view(t);
    if (!v)
        return;
    check(v->xs.has_value() == v->ys.has_value(), "--view with xs but no ys");
    const std::string again =
        std::to_string(v->ox) + "," + std::to_string(v->oy) + "," + std::to_string(v->oz);
    const std::optional<ViewArg> w = parse_view(again);
    check(w && w->ox == v->ox && w->oy == v->oy && w->oz == v->oz,
          "--view " + again + " read back");
}

void numbered(const std::string& t)
{
    if (t.find('%') == std::string::npos)
        check(numbered_path(t, 7) == t, "a path without %d changed");
    else if (t.find('%') == t.rfind('%') && t.find("%d") != std::string::npos)
        check(numbered_path(t, 12) == std::string(t).replace(t.find("%d"), 2, "12"),
              "%d not replaced by the number");
}

void shard(const std::string& t)
{
    for (const std::uint64_t points : {std::uint64_t{1}, std::uint64_t{7}, max_grid_points}) {
        try {
            const PointRange r = parse_shard(t, points);
            check(r.first <= r.last && r.last <= points, "--shard " + t + ": off the grid");
        } catch (const OverrideError&) {}
    }
}

// The part's text in a file beside a sidecar of a sweep of 4 points
// (dt=1:2:2, xs=1:2:2) that claims them all.
void merge(const std::string& t)
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz-merge-XXXXXX";
        check(::mkdtemp(tmpl) != nullptr, "no folder for the parts");
        return std::string(tmpl);
    }();
    const std::string part = dir + "/part.csv";
    static const bool sidecar_written = [&] {
        SweepMeta m{"0.961", "built-in", std::string(64, '0'),
                    {},      "800x600",  {"dt=1:2:2", "xs=1:2:2"},
                    4,       "",         {0, 4}};
        std::ofstream(sidecar_path(part), std::ios::binary) << meta_json(m);
        return true;
    }();
    (void)sidecar_written;
    std::ofstream(part, std::ios::binary | std::ios::trunc) << t;
    std::string merged;
    try {
        Merge m({part}, std::nullopt);
        merged = csv_line(header(m.grid()));
        m.run(
            [&](std::uint64_t, const std::vector<std::string>& fields, const std::string& line) {
                check(csv_line(fields) == line + "\n", "a row's fields joined are not its line");
                merged += line + "\n";
            },
            [] { return false; });
    } catch (const vx::FileError&) {
        return;
    }
    check(merged == t, "a part merged into other bytes than its own");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string t(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0:
            vary(t);
            break;
        case 1:
            sets(t);
            break;
        case 2:
            view(t);
            break;
        case 3:
            numbered(t);
            break;
        case 4:
            shard(t);
            break;
        default:
            merge(t);
            break;
    }
    return 0;
}
