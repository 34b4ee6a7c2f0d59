// Speed of the simulation core: the pair term, a whole step for a range of
// body counts, and the built-in run end to end on an 800 x 600 raster.
#include <benchmark/benchmark.h>

#include <cmath>

#include "sim/physics.h"
#include "sim/run.h"
#include "draw/raster.h"

namespace {

using namespace vx;

// n bodies of one solar mass on a ring of 1e11 m radius, tilted a little.
SystemState ring(std::int32_t n)
{
    SystemState s;
    set_defaults(s);
    s.body_count = n;
    s.bodies = alloc_bodies(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n;
        TBody& b = s.bodies[i];
        b.mass = 2e30;
        b.pos0 = b.pos = {1e11 * std::cos(a), 1e11 * std::sin(a), 1e9 * std::sin(3 * a)};
        b.vel0 = b.vel = {-1e3 * std::sin(a), 1e3 * std::cos(a), 0};
        b.active = true;
    }
    s.dt = 1;
    return s;
}

struct NullSurface : DrawSurface {
    void repaint_now() override {}
    std::int32_t width() const override { return 800; }
    std::int32_t height() const override { return 600; }
    void move_to(std::int32_t, std::int32_t) override {}
    void line_to(std::int32_t, std::int32_t) override {}
};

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
