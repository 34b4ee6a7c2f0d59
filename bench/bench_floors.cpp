// SPDX-License-Identifier: MIT
// This machine's floors for a pair term, beside the straightforward loop:
// one FDIV and one FSQRT on independent data (throughput, ns per element)
// and one rounded sum link `faddl acc; fstpl acc` (latency, ns per link),
// the x87 work every pair term needs; and the step as a user would write it
// in C++ with long double intermediates, built with -O2 (ns per pair term;
// the program's bits where nothing faults). `vexorbia-cli bench` prints the same floors
// and every figure's ratio to them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "cli/bench_command.h"
#include "cli/straightforward_loop.h"
#include "sim/sample_systems.h"

namespace {

using namespace vx;
using namespace vx::cli;

double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#ifndef VEXORBIA_ARITHMETIC_PORTABLE
// Timed by the floor itself, count elements a round.
void time_floor(benchmark::State& state, double (*seconds)(std::int64_t))
{
    const std::int64_t count = 1 << 20;
    for (auto _ : state)
        state.SetIterationTime(seconds(count));
    state.counters["ns_element"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FloorDivideRoot(benchmark::State& state) { time_floor(state, divide_root_seconds); }
void BM_FloorSumLink(benchmark::State& state) { time_floor(state, sum_link_seconds); }

BENCHMARK(BM_FloorDivideRoot)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", smallest);
BENCHMARK(BM_FloorSumLink)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", smallest);
#endif

void BM_StraightforwardLoop(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const SystemState s = ring_system(n);
    std::vector<LoopBody> bodies = loop_bodies(s);
    const std::int64_t steps = n >= 1000 ? 3 : n >= 100 ? 100 : n >= 10 ? 5000 : 100000;
    const std::vector<LoopBody> start = bodies;
    for (auto _ : state) {
        bodies = start; // every round the same orbits
        straightforward_steps(bodies, s.dt, steps);
        benchmark::DoNotOptimize(bodies.data());
    }
    state.counters["ns_pair"] = benchmark::Counter(
        static_cast<double>(steps) * n * n,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StraightforwardLoop)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(8)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", smallest);

} // namespace
