// SPDX-License-Identifier: MIT
// The sweep's bookkeeping beside its runs: the colour map of an N x 2 grid
// (cells placed and the PNG written to /dev/null) must grow linearly with
// the points, as it did not when each row looked up its cell among the
// values seen (6 s at 40000 x 2); the merge's check of one row. And the
// sweep itself: the built-in system over a 20 x 3 grid on one job, with
// the lanes (points side by side on the thread) and without, per point.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/summary.h"
#include "cli/sweep_command.h"
#include "cli/sweep_grid.h"
#include "cli/sweep_map.h"
#include "cli/sweep_table.h"
#include "io/output_file.h"

namespace {

using namespace vx;
using namespace vx::cli;

void BM_SweepMap(benchmark::State& state)
{
    const Grid g = make_grid({"dt=1:2:" + std::to_string(state.range(0)), "xs=1:2:2"});
    std::vector<std::string> drifts;
    for (std::uint64_t k = 0; k < g.points; ++k)
        drifts.push_back(real_text(1e-9 * static_cast<double>(k % 977 + 1)));
    for (auto _ : state) {
        SweepMap map(g, "energy_drift");
        for (const std::string& d : drifts)
            map.add(d);
        OutputFile out("/dev/null", NewFileMode::readable);
        map.write(out);
    }
    state.SetComplexityN(static_cast<std::int64_t>(g.points));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(g.points));
}
BENCHMARK(BM_SweepMap)
    ->RangeMultiplier(2)
    ->Range(5000, 80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_MergeRowCheck(benchmark::State& state)
{
    const Grid g = make_grid({"body2.vel0.y=30000:45000:40", "dt=8640:86400:30"});
    const std::vector<std::string> columns = header(g);
    const std::vector<std::string> row = split_csv(
        "1199,45000,86400,3640,314496000,2,0,1,none,0.04588981153032051,2.2451691407792153e-08");
    for (auto _ : state)
        benchmark::DoNotOptimize(row_fault(row, columns, g));
}
BENCHMARK(BM_MergeRowCheck);

// One job's sweep of the built-in system, 3640 steps a point, rows to
// /dev/null; the counter `point` is the time per grid point. The argument:
// 0 the ordinary run of each point, 1 the lanes of x87 code, 2 the lanes'
// guarded step (the x87 lanes where the processor lacks AVX-512).
void BM_SweepBuiltInOneJob(benchmark::State& state)
{
    SweepOptions o;
    o.vary = {"body2.vel0.y=30000:45000:20", "dt=8640:86400:3"};
    o.out = "/dev/null";
    o.jobs = 1;
    const char* const way[] = {"0", "x87", "guarded"};
    ::setenv("VEXORBIA_SWEEP_LANES", way[state.range(0)], 1);
    for (auto _ : state)
        if (sweep_command(o) != 0)
            state.SkipWithError("the sweep failed");
    ::unsetenv("VEXORBIA_SWEEP_LANES");
    state.counters["point"] = benchmark::Counter(
        60, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The runs are on the sweep's thread, not this one: wall-clock time.
BENCHMARK(BM_SweepBuiltInOneJob)
    ->ArgName("way")
    ->DenseRange(0, 2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
