#include "cli/bench_command.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "cli/outputs.h"
#include "draw/raster.h"
#include "sim/run.h"
#include "sim/sample_systems.h"
#include "sim/surface.h"

namespace vx {

namespace {

// Seconds per step of a run of the ring of n bodies with options, and the
// number of steps that make such a run last about 0.1 s.
double run_seconds(std::int32_t n, StepOptions options, double steps)
{
    SystemState s = ring_system(n);
    s.steps = steps;
    NullSurface surface;
    const auto t0 = std::chrono::steady_clock::now();
    run_simulation(s, surface, nullptr, options);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double steps_for_a_tenth(std::int32_t n, StepOptions options)
{
    double steps = 1;
    for (;;) {
        const double t = run_seconds(n, options, steps);
        if (t >= 0.1 || steps >= 1e7)
            return steps;
        steps *= t > 0.001 ? std::min(100.0, 0.12 / t) : 100;
    }
}

// The best of three rounds for each of the options, the rounds taken by
// turns over all of them, so that a machine whose speed drifts (other work
// on it) hits every column alike.
std::vector<double> seconds_per_step(std::int32_t n, const std::vector<StepOptions>& options)
{
    std::vector<double> steps, best(options.size(), 1e300);
    for (const StepOptions& o : options)
        steps.push_back(steps_for_a_tenth(n, o));
    for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < options.size(); ++k)
            best[k] = std::min(best[k], run_seconds(n, options[k], steps[k]) / steps[k]);
    return best;
}

double default_run_seconds_per_step()
{
    using clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        SystemState s;
        set_defaults(s);
        Raster raster(800, 600);
        const auto t0 = clock::now();
        run_simulation(s, raster);
        best = std::min(best, std::chrono::duration<double>(clock::now() - t0).count() / s.steps);
    }
    return best;
}

} // namespace

int bench_command()
{
#ifdef VEXORBIA_ARITHMETIC_PORTABLE
    // The portable arithmetic steps on one core at some 400 ns a pair term:
    // no thread columns, and no ring too large to step in seconds.
    const std::int32_t sizes[] = {2, 3, 10, 100, 1000};
    const std::int32_t thread_counts[] = {1};
    std::cout << "extended arithmetic: portable (integers)\n";
#else
    const std::int32_t sizes[] = {2, 3, 10, 100, 1000, 3000};
    const std::int32_t thread_counts[] = {1, 2, 4, 8};
    std::cout << "extended arithmetic: x87\n";
#endif
    std::cout << "ns per pair term (ratio to the plain transcription); ring of n bodies, no drawing\n";
    cli::print_to(std::cout, "%6s %10s", "bodies", "plain");
    for (std::int32_t t : thread_counts)
        cli::print_to(std::cout, " %11d thr", t);
    cli::print_to(std::cout, " %10s %8s\n", "default", "threads");
    for (std::int32_t n : sizes) {
        const double pairs = static_cast<double>(n) * n;
        std::vector<StepOptions> options{{1, StepKernel::plain}};
        for (std::int32_t t : thread_counts)
            options.push_back({t, StepKernel::pipelined});
        options.push_back({0, StepKernel::pipelined});
        const std::vector<double> s = seconds_per_step(n, options);
        cli::print_to(std::cout, "%6d %10.2f", n, s[0] / pairs * 1e9);
        for (std::size_t k = 1; k + 1 < s.size(); ++k)
            cli::print_to(std::cout, " %8.2f (%.2f)", s[k] / pairs * 1e9, s[k] / s[0]);
        cli::print_to(std::cout, " %10.2f %8d\n", s.back() / pairs * 1e9, default_step_threads(n));
        std::cout.flush();
    }
    cli::print_to(std::cout, "built-in run with drawing on 800 x 600: %.0f ns per step\n",
                default_run_seconds_per_step() * 1e9);
    return 0;
}

} // namespace vx
