// Speed of the simulation core: the pair term, a whole step for a range of
// body counts, and the built-in run end to end on an 800 x 600 raster.
#include <benchmark/benchmark.h>

#include "sim/physics.h"
#include "sim/run.h"
#include "draw/raster.h"
#include "tests/support/recording_surface.h"
#include "tests/support/scenarios.h"

namespace {

using namespace vx;

SystemState ring(std::int32_t n) { return ring_system(n); }

void BM_PairTerms(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    SystemState s = ring(n);
    for (auto _ : state) {
        for (std::int32_t j = 0; j < n; ++j)
            compute_acceleration(s.bodies[j], s.bodies.data(), n);
        benchmark::ClobberMemory();
    }
    state.counters["pair_term"] = benchmark::Counter(
        static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_PairTerms)->Arg(2)->Arg(3)->Arg(10)->Arg(100)->Arg(1000);

// Whole steps inside run_simulation: physics, projection and drawing calls.
void BM_Step(benchmark::State& state)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const double steps = n >= 1000 ? 2 : n >= 100 ? 50 : 2000;
    SystemState s = ring(n);
    s.steps = steps;
    NullSurface surface;
    for (auto _ : state)
        benchmark::DoNotOptimize(run_simulation(s, surface));
    state.counters["step"] = benchmark::Counter(
        steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["pair_term"] = benchmark::Counter(
        steps * n * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Step)->Arg(2)->Arg(3)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DefaultRun(benchmark::State& state)
{
    SystemState s;
    set_defaults(s);
    Raster raster(800, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(run_simulation(s, raster));
}
BENCHMARK(BM_DefaultRun)->Unit(benchmark::kMicrosecond);

} // namespace
