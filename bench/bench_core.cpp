// SPDX-License-Identifier: MIT
// Speed of the step, side by side: the plain transcription (no checks) next
// to each exact kernel, for 2 to 3000 bodies and 1 to 8 threads, and the
// built-in run end to end on an 800 x 600 raster. Counters: ns per pair
// term and per step (bench/plot_speed.py makes the table of
// docs/performance.md, with the ratios to the plain transcription, and the
// plot). The stop-flag case shows what reading a stop before every body
// costs. The busy-machine case shows what a chosen thread count costs
// against the default while every core also runs other work. The large
// systems go to every core; the sum link's guard shows what it flags.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "cli/straightforward_loop.h"
#include "draw/raster.h"
#include "io/png_file.h"
#include "sim/physics.h"
#include "sim/run.h"
#include "tests/support/recording_surface.h"
#include "tests/support/scenarios.h"
#ifndef VEXORBIA_ARITHMETIC_PORTABLE
#include "sim/x87/pair_terms.h"
#include "sim/x87/sum_link.h"
#include "tests/support/first_step_links.h"
#endif

namespace {

using namespace vx;

// Steps per run: enough to make the set-up negligible.
double steps_for(std::int32_t n)
{
    return n >= 10000 ? 1 : n >= 1000 ? 3 : n >= 100 ? 100 : n >= 10 ? 5000 : 100000;
}

struct StopNever : RunObserver {
    std::atomic<bool> flag{false};
    bool keep_going(const RunProgress&) override { return true; }
    const std::atomic<bool>* stop_flag() const override { return &flag; }
};

void run_steps(benchmark::State& state, StepKernel kernel, bool with_stop_flag,
               std::int64_t thread_count = -1)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto threads =
        static_cast<std::int32_t>(thread_count < 0 ? state.range(1) : thread_count);
    SystemState s = ring_system(n);
    s.steps = steps_for(n);
    NullSurface surface;
    StopNever observer;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            run_simulation(s, surface, with_stop_flag ? &observer : nullptr, {threads, kernel}));
    state.counters["ns_step"] = benchmark::Counter(
        s.steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ns_pair"] =
        benchmark::Counter(s.steps * n * n, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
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
// The large systems on 1, 2, 4 and 8 threads and on every core (thread count 0
// stands for all of them): the threads' figures against the sum link.
void BM_PipelinedLarge(benchmark::State& state)
{
    // Every core the process may use (its affinity mask, as taskset sets it).
    cpu_set_t mask;
    const std::int64_t all =
        sched_getaffinity(0, sizeof mask, &mask) == 0 ? std::max(1, CPU_COUNT(&mask)) : 1;
    if (state.range(1) == 0)
        state.SetLabel("all " + std::to_string(all) + " threads");
    run_steps(state, StepKernel::pipelined, false, state.range(1) == 0 ? all : state.range(1));
}
BENCHMARK(BM_PipelinedLarge)
    ->ArgsProduct({{3000, 10000}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", smallest);
#ifndef VEXORBIA_ARITHMETIC_PORTABLE
// The guarded FMA link on a ring's first step, every link in the passes'
// order: the percentage the guard flags (done again by the x87) and the
// percentage where the FMA alone would give another double.
void BM_SumLinkGuard(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const SystemState s = ring_system(n);
    double links = 0, flagged = 0, differ = 0;
    for (auto _ : state) {
        if (!pass::fma_links_available()) {
            state.SkipWithError("no FMA on this processor");
            break;
        }
        for_each_first_step_link(s, [&](const FirstStepLink& l) {
            flagged += l.flagged;
            differ += std::bit_cast<std::uint64_t>(std::fma(l.k, l.d, l.acc)) !=
                      std::bit_cast<std::uint64_t>(l.x87);
            ++links;
        });
    }
    state.counters["flagged_percent"] = 100 * flagged / links;
    state.counters["differ_percent"] = 100 * differ / links;
}
// The one-core pass with its sums guarded one link at a time, as on a
// processor without AVX-512F: against BM_Pipelined/n/1, what guarding two
// links at once gains.
void BM_PipelinedOneLinkAtATime(benchmark::State& state)
{
    pass::use_wide_links(false);
    run_steps(state, StepKernel::pipelined, false, 1);
    pass::use_wide_links(true);
}
BENCHMARK(BM_PipelinedOneLinkAtATime)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", smallest);

BENCHMARK(BM_SumLinkGuard)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif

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

// A machine busy with other work: one thread spinning on every core the
// process may use, for as long as this lives.
class BusyMachine {
public:
    BusyMachine()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i)
            spinners_.emplace_back([this] {
                while (!quit_.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(quit_);
            });
    }
    ~BusyMachine()
    {
        quit_.store(true);
        for (std::thread& t : spinners_)
            t.join();
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::atomic<bool> quit_{false};
    std::vector<std::thread> spinners_;
};

// A chosen thread count against the default on a busy machine, by turns so
// that a change of the load hits both (1 shows the noise of the figure): `ratio` is the chosen count's time
// over the default's, which must stay below 1.5 (the threads' waits yield
// and sleep, and the engine falls back to one core where they lose).
void BM_ThreadsOnBusyMachine(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto threads = static_cast<std::int32_t>(state.range(1));
    SystemState s = ring_system(n);
    s.steps = n >= 1000 ? 200 : n >= 10 ? 100000 : 1000000;
    NullSurface surface;
    const BusyMachine busy;
    double chosen = 0, by_default = 0;
    bool default_first = true;
    for (auto _ : state) {
        // Each first by turns: the second run of a pair tends to be faster.
        const std::int32_t order[2] = {default_first ? 0 : threads, default_first ? threads : 0};
        default_first = !default_first;
        for (const std::int32_t t : order) {
            const auto t0 = clock::now();
            benchmark::DoNotOptimize(
                run_simulation(s, surface, nullptr, {t, StepKernel::pipelined}));
            (t == 0 ? by_default : chosen) +=
                std::chrono::duration<double>(clock::now() - t0).count();
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_default"] = by_default / runs * 1e3;
    state.counters["ms_chosen"] = chosen / runs * 1e3;
    state.counters["ratio"] = chosen / by_default;
}
BENCHMARK(BM_ThreadsOnBusyMachine)
    ->ArgsProduct({{2, 10, 1000},
                   {1, 2, std::max<std::int64_t>(2, std::thread::hardware_concurrency())}})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
BENCHMARK(BM_DefaultRun)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("min", smallest);

// Small systems (3 to 8 bodies) on one core, the program's kernel and the
// plain transcription, ns per pair term.
void small_sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {3, 4, 5, 8})
        b->Args({n, 1});
    b->ComputeStatistics("min", smallest);
}
BENCHMARK(BM_Pipelined)
    ->Name("BM_SmallPipelined")
    ->Apply(small_sizes)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Plain)
    ->Name("BM_SmallPlain")
    ->Apply(small_sizes)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The built-in system over 2.4 million steps of 864 s: the run with
// drawing on 800 x 600 and its PNG, and the straightforward loop without
// drawing (BM_StraightforwardLoop has it on rings).
constexpr double long_run_steps = 2.4e6;
constexpr double long_run_dt = 864;

void BM_BuiltInLongRun(benchmark::State& state)
{
    SystemState s;
    set_defaults(s);
    s.dt = long_run_dt;
    s.steps = long_run_steps;
    for (auto _ : state) {
        Raster raster(800, 600);
        benchmark::DoNotOptimize(run_simulation(s, raster));
        OutputFile file("/dev/null", NewFileMode::readable);
        write_png(raster, file);
    }
    state.counters["ns_step"] = benchmark::Counter(
        s.steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_BuiltInLongLoop(benchmark::State& state)
{
    SystemState s;
    set_defaults(s);
    for (auto _ : state) {
        std::vector<LoopBody> bodies = loop_bodies(s);
        straightforward_steps(bodies, long_run_dt, static_cast<std::int64_t>(long_run_steps));
        benchmark::DoNotOptimize(bodies.data());
    }
    state.counters["ns_step"] =
        benchmark::Counter(long_run_steps, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuiltInLongRun)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", smallest);
BENCHMARK(BM_BuiltInLongLoop)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", smallest);

} // namespace
