// SPDX-License-Identifier: MIT
// Speed of the redraw next to the run it replaces: ns per kept position for
// the built-in run and for 10 bodies over 100 000 steps, drawn on nothing
// and on an 800 x 600 raster, and the run's own step for the same systems.
// A window that redraws while the user drags needs a whole redraw in 33 ms.
#include <benchmark/benchmark.h>

#include "sim/path.h"
#include "sim/redraw.h"
#include "sim/run.h"
#include "draw/raster.h"
#include "sim/sample_systems.h"
#include "tests/support/recording_surface.h"

namespace {

using namespace vx;

// The built-in system (0), or n bodies on a ring that turns slowly enough
// to stay in view over 100 000 steps of a minute.
SystemState system_of(std::int32_t n)
{
    if (n == 0) {
        SystemState s;
        set_defaults(s);
        return s;
    }
    SystemState s = ring_system(n, 3e4);
    s.dt = 60;
    s.steps = 100000;
    return s;
}

View turned(const SystemState& s)
{
    View v = view_of(s);
    v.ox += 10;
    v.oy -= 20;
    v.oz += 30;
    return v;
}

template <class Surface>
void BM_Redraw(benchmark::State& state)
{
    SystemState s = system_of(static_cast<std::int32_t>(state.range(0)));
    Surface surface;
    KeptPath path;
    run_keeping_path(s, surface, path);
    const View v = turned(s);
    for (auto _ : state)
        benchmark::DoNotOptimize(redraw(path, v, surface));
    state.counters["position"] = benchmark::Counter(
        static_cast<double>(path.positions()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MB"] = static_cast<double>(path.bytes()) / 1e6;
}

struct Raster800 : Raster {
    Raster800() : Raster(800, 600) {}
};

// The run under the same view, per position (physics, projection, drawing).
template <class Surface>
void BM_Run(benchmark::State& state)
{
    SystemState s = system_of(static_cast<std::int32_t>(state.range(0)));
    const View v = turned(s);
    s.ox = v.ox;
    s.oy = v.oy;
    s.oz = v.oz;
    Surface surface;
    std::uint64_t steps = 0;
    for (auto _ : state)
        steps = run_simulation(s, surface).steps;
    state.counters["position"] = benchmark::Counter(
        static_cast<double>(steps) * s.body_count,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Redraw<NullSurface>)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw<Raster800>)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<NullSurface>)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run<Raster800>)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
