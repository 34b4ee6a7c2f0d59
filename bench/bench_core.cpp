// Speed of the step, side by side: the plain transcription (no checks) next
// to each exact kernel, for 2 to 3000 bodies and 1 to 8 threads, and the
// built-in run end to end on an 800 x 600 raster. Counters: ns per pair
// term and per step (bench/plot_speed.py makes the table of
// docs/performance.md, with the ratios to the plain transcription, and the
// plot). The stop-flag case shows what reading a stop before every body
// costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "draw/raster.h"
#include "sim/run.h"
#include "tests/support/recording_surface.h"
#include "tests/support/scenarios.h"

namespace {

using namespace vx;

// Steps per run: enough to make the set-up negligible.
double steps_for(std::int32_t n) { return n >= 1000 ? 3 : n >= 100 ? 100 : n >= 10 ? 5000 : 100000; }

struct StopNever : RunObserver {
    std::atomic<bool> flag{false};
    bool keep_going(const RunProgress&) override { return true; }
    const std::atomic<bool>* stop_flag() const override { return &flag; }
};

void run_steps(benchmark::State& state, StepKernel kernel, bool with_stop_flag)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto threads = static_cast<std::int32_t>(state.range(1));
    SystemState s = ring_system(n);
    s.steps = steps_for(n);
    NullSurface surface;
    StopNever observer;
    for (auto _ : state)
        benchmark::DoNotOptimize(run_simulation(s, surface, with_stop_flag ? &observer : nullptr,
                                                {threads, kernel}));
    state.counters["ns_step"] = benchmark::Counter(
        s.steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ns_pair"] = benchmark::Counter(
        s.steps * n * n,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Plain(benchmark::State& state) { run_steps(state, StepKernel::plain, false); }
void BM_PerBody(benchmark::State& state) { run_steps(state, StepKernel::per_body, false); }
void BM_Pipelined(benchmark::State& state) { run_steps(state, StepKernel::pipelined, false); }

// With --benchmark_repetitions, "min" is the figure to read on a machine
// that other work disturbs: nothing makes a kernel faster than it is.
double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {2, 3, 10, 100, 1000, 3000})
        b->Args({n, 1});
    b->ComputeStatistics("min", smallest);
}
void sizes_threads(benchmark::internal::Benchmark* b)
{
    for (int n : {2, 3, 10, 100, 1000, 3000})
        for (int t : {1, 2, 4, 8})
            b->Args({n, t});
    b->ComputeStatistics("min", smallest);
}

// Wall-clock time throughout: the threads' work is not the caller's CPU time.
BENCHMARK(BM_Plain)->Apply(sizes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PerBody)->Apply(sizes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Pipelined)->Apply(sizes_threads)->Unit(benchmark::kMicrosecond)->UseRealTime();
// What reading the stop flag before every body costs: runs with and without
// it taken by turns, so that a drift of the machine's speed hits both.
void BM_StopFlagCost(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    const auto n = static_cast<std::int32_t>(state.range(0));
    SystemState s = ring_system(n);
    s.steps = steps_for(n);
    NullSurface surface;
    StopNever observer;
    double with = 0, without = 0;
    for (auto _ : state) {
        for (bool flag : {false, true}) {
            const auto t0 = clock::now();
            benchmark::DoNotOptimize(
                run_simulation(s, surface, flag ? &observer : nullptr, {1, StepKernel::pipelined}));
            (flag ? with : without) += std::chrono::duration<double>(clock::now() - t0).count();
        }
    }
    const double pairs = static_cast<double>(state.iterations()) * s.steps * n * n;
    state.counters["ns_pair_without"] = without / pairs * 1e9;
    state.counters["ns_pair_with"] = with / pairs * 1e9;
    state.counters["cost_percent"] = 100 * (with / without - 1);
}
BENCHMARK(BM_StopFlagCost)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", smallest);

void BM_DefaultRun(benchmark::State& state)
{
    SystemState s;
    set_defaults(s);
    Raster raster(800, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_simulation(s, raster));
    state.counters["ns_step"] = benchmark::Counter(
        s.steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DefaultRun)->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics("min", smallest);

} // namespace
