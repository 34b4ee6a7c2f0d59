// SPDX-License-Identifier: MIT
#include "cli/bench_command.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "cli/outputs.h"
#include "cli/straightforward_loop.h"
#include "cli/sweep_command.h"
#include "draw/raster.h"
#include "sim/run.h"
#include "sim/sample_systems.h"
#include "sim/surface.h"

namespace vx::cli {

namespace {

using clock = std::chrono::steady_clock;

double seconds_since(clock::time_point t0)
{
    return std::chrono::duration<double>(clock::now() - t0).count();
}

// Seconds that a run of the ring of n bodies with options takes over steps.
double run_seconds(std::int32_t n, StepOptions options, double steps)
{
    SystemState s = ring_system(n);
    s.steps = steps;
    NullSurface surface;
    const auto t0 = clock::now();
    run_simulation(s, surface, nullptr, options);
    return seconds_since(t0);
}

// Seconds that the straightforward loop takes over steps of the same ring.
double loop_seconds(std::int32_t n, double steps)
{
    const SystemState s = ring_system(n);
    std::vector<LoopBody> bodies = loop_bodies(s);
    // From the ring again every 10^5 steps, so that a long run of a few
    // bodies times the same orbits as the program's shorter ones.
    const std::vector<LoopBody> start = bodies;
    const auto t0 = clock::now();
    for (auto left = static_cast<std::int64_t>(steps); left > 0; left -= 100000) {
        bodies = start;
        straightforward_steps(bodies, s.dt, std::min<std::int64_t>(left, 100000));
    }
    return seconds_since(t0);
}

// One column of the table: the seconds a run of so many steps takes.
using Timed = std::function<double(double steps)>;

// The steps that make a run last about 0.1 s, found by growing runs; the
// last of them is the first round's time.
struct Calibrated {
    double steps;
    double seconds;
};

Calibrated steps_for_a_tenth(const Timed& timed)
{
    double steps = 1;
    for (;;) {
        const double t = timed(steps);
        if (t >= 0.1 || steps >= 1e7)
            return {steps, t};
        steps *= t > 0.001 ? std::min(100.0, 0.12 / t) : 100;
    }
}

// The best of three rounds for each column, the later rounds taken by
// turns over all of them, so that a machine whose speed drifts (other work
// on it) hits every column alike.
std::vector<double> seconds_per_step(const std::vector<Timed>& columns)
{
    std::vector<double> steps, best;
    for (const Timed& timed : columns) {
        const Calibrated c = steps_for_a_tenth(timed);
        steps.push_back(c.steps);
        best.push_back(c.seconds / c.steps);
    }
    for (int round = 1; round < 3; ++round)
        for (std::size_t k = 0; k < columns.size(); ++k)
            best[k] = std::min(best[k], columns[k](steps[k]) / steps[k]);
    return best;
}

double default_run_seconds_per_step()
{
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        SystemState s;
        set_defaults(s);
        Raster raster(800, 600);
        const auto t0 = clock::now();
        run_simulation(s, raster);
        best = std::min(best, seconds_since(t0) / s.steps);
    }
    return best;
}

// The built-in system's sweep on one job, 20 x 3 points of its 3640 steps,
// rows to /dev/null: seconds a point, the least of three.
constexpr double sweep_points = 60;

double sweep_seconds_per_point()
{
    SweepOptions o;
    o.vary = {"body2.vel0.y=30000:45000:20", "dt=8640:86400:3"};
    o.out = "/dev/null";
    o.jobs = 1;
    o.progress = false;
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto t0 = clock::now();
        sweep_command(o);
        best = std::min(best, seconds_since(t0) / sweep_points);
    }
    return best;
}

// One run of the straightforward loop on a point of that sweep (the
// built-in system's steps), the least of three.
double loop_run_seconds()
{
    SystemState s;
    set_defaults(s);
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        std::vector<LoopBody> bodies = loop_bodies(s);
        const auto t0 = clock::now();
        straightforward_steps(bodies, s.dt, static_cast<std::int64_t>(s.steps));
        best = std::min(best, seconds_since(t0));
    }
    return best;
}

// A figure or a yardstick of the table, ns per pair term or per element.
struct Named {
    std::string name;
    double ns;
};

#ifndef VEXORBIA_ARITHMETIC_PORTABLE
// The least of five runs of a floor, ns per element.
double floor_ns(double (*seconds)(std::int64_t), std::int64_t count)
{
    double best = 1e300;
    for (int run = 0; run < 5; ++run)
        best = std::min(best, seconds(count));
    return best / static_cast<double>(count) * 1e9;
}
#endif

} // namespace

#ifndef VEXORBIA_ARITHMETIC_PORTABLE
double divide_root_seconds(std::int64_t elements)
{
    // Values of the size of a ring's r2, with mantissas that differ; the
    // divisor of the pair term's -G m, a root and a quotient of each.
    constexpr std::int64_t width = 512;
    double values[width], roots[width], quotients[width];
    for (std::int64_t i = 0; i < width; ++i)
        values[i] = 1e22 * (1 + 0.618034 * static_cast<double>(i) / width);
    const double neg_gm = -1.3344e20;
    const auto t0 = clock::now();
    for (std::int64_t done = 0; done < elements; done += width) {
        std::int64_t i = 0;
        asm volatile(
            "1:\n\t"
            "fldl (%[v],%[i],8)\n\t"
            "fsqrt\n\t"
            "fstpl (%[r],%[i],8)\n\t"
            "fldl %[c]\n\t"
            "fdivl (%[v],%[i],8)\n\t"
            "fstpl (%[q],%[i],8)\n\t"
            "inc %[i]\n\t"
            "cmp %[n], %[i]\n\t"
            "jne 1b"
            : [i] "+r"(i)
            : [v] "r"(values), [r] "r"(roots), [q] "r"(quotients), [c] "m"(neg_gm),
              [n] "r"(std::min(width, elements - done))
            : "cc", "memory", "st");
    }
    return seconds_since(t0);
}

double sum_link_seconds(std::int64_t links)
{
    double acc = 1;
    const double term = 1e-3;
    const auto t0 = clock::now();
    if (links > 0)
        asm volatile(
            "1:\n\t"
            "fldl %[t]\n\t"
            "faddl %[acc]\n\t"
            "fstpl %[acc]\n\t"
            "dec %[n]\n\t"
            "jnz 1b"
            : [acc] "+m"(acc), [n] "+r"(links)
            : [t] "m"(term)
            : "cc", "st");
    return seconds_since(t0);
}
#endif

int bench_command()
{
#ifdef VEXORBIA_ARITHMETIC_PORTABLE
    // The portable arithmetic steps on one core at some 400 ns a pair term:
    // no thread columns, no ring too large to step in seconds, and no x87
    // floors.
    const std::int32_t sizes[] = {2, 3, 10, 100, 1000};
    const std::int32_t thread_counts[] = {1};
    std::cout << "extended arithmetic: portable (integers)\n";
    const std::vector<Named> floors;
#else
    const std::int32_t sizes[] = {2, 3, 10, 100, 1000, 3000};
    const std::int32_t thread_counts[] = {1, 2, 4, 8};
    std::cout << "extended arithmetic: x87\n";
    const std::vector<Named> floors{{"div+sqrt", floor_ns(divide_root_seconds, 1 << 22)},
                                    {"link", floor_ns(sum_link_seconds, 1 << 22)}};
    std::cout << "floors of this machine, the least of five runs:\n";
    cli::print_to(std::cout,
                  "  div+sqrt  one FDIV and one FSQRT on independent data, throughput: %.2f ns\n",
                  floors[0].ns);
    cli::print_to(std::cout,
                  "  link      one rounded sum link (faddl acc; fstpl acc), latency: %.2f ns\n",
                  floors[1].ns);
#endif
    std::cout << "yardsticks:\n"
                 "  plain     the plain transcription of the formulas, no checks\n"
                 "  checked   the checked transcription, every operation checked\n"
                 "  loop-O2   a straightforward loop in C++, long double intermediates, no\n"
                 "            checks, built with -O2: the program's bits where long double\n"
                 "            is the x87's type and nothing faults\n";
    std::cout << "ns per pair term; ring of n bodies, no drawing\n";
    cli::print_to(std::cout, "%6s %9s %9s %9s", "bodies", "plain", "checked", "loop-O2");
    for (std::int32_t t : thread_counts)
        cli::print_to(std::cout, " %5d thr", t);
    cli::print_to(std::cout, " %9s %7s\n", "default", "threads");
    std::vector<std::vector<Named>> rows;
    for (std::int32_t n : sizes) {
        const double pairs = static_cast<double>(n) * n;
        std::vector<Named> row{{"plain", 0}, {"checked", 0}, {"loop-O2", 0}};
        std::vector<Timed> columns{[n](double steps) {
                                       return run_seconds(n, {1, StepKernel::plain}, steps);
                                   },
                                   [n](double steps) {
                                       return run_seconds(n, {1, StepKernel::checked}, steps);
                                   },
                                   [n](double steps) { return loop_seconds(n, steps); }};
        for (std::int32_t t : thread_counts) {
            row.push_back({std::to_string(t) + " thr", 0});
            columns.push_back([n, t](double steps) {
                return run_seconds(n, {t, StepKernel::pipelined}, steps);
            });
        }
        row.push_back({"default", 0});
        columns.push_back([n](double steps) {
            return run_seconds(n, {0, StepKernel::pipelined}, steps);
        });
        const std::vector<double> s = seconds_per_step(columns);
        cli::print_to(std::cout, "%6d", n);
        for (std::size_t k = 0; k < s.size(); ++k) {
            row[k].ns = s[k] / pairs * 1e9;
            cli::print_to(std::cout, " %9.2f", row[k].ns);
        }
        cli::print_to(std::cout, " %7d\n", default_step_threads(n));
        std::cout.flush();
        rows.push_back(row);
    }
    const double run_ns = default_run_seconds_per_step() * 1e9;
    cli::print_to(std::cout, "built-in run with drawing on 800 x 600: %.0f ns per step\n", run_ns);

    // Each figure over each floor and each yardstick of its own size; the
    // built-in run (two bodies, four pair terms a step) over those of 2.
    std::cout << (floors.empty() ? "ratios: each figure over the yardsticks\n"
                                 : "ratios: each figure over the floors and the yardsticks\n");
    cli::print_to(std::cout, "%6s %-8s", "bodies", "figure");
    for (const Named& f : floors)
        cli::print_to(std::cout, " %9s", f.name.c_str());
    for (std::size_t y = 0; y < 3; ++y)
        cli::print_to(std::cout, " %9s", rows[0][y].name.c_str());
    std::cout << '\n';
    auto print_ratios = [&](const std::string& bodies, const Named& figure,
                            const std::vector<Named>& row) {
        cli::print_to(std::cout, "%6s %-8s", bodies.c_str(), figure.name.c_str());
        for (const Named& f : floors)
            cli::print_to(std::cout, " %9.2f", figure.ns / f.ns);
        for (std::size_t y = 0; y < 3; ++y)
            cli::print_to(std::cout, " %9.2f", figure.ns / row[y].ns);
        std::cout << '\n';
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (const Named& figure : rows[i])
            print_ratios(std::to_string(sizes[i]), figure, rows[i]);
    print_ratios("2", {"built-in", run_ns / 4}, rows[0]);

    const double point = sweep_seconds_per_point(), loop_run = loop_run_seconds();
    cli::print_to(std::cout,
                  "sweep of the built-in system on one job: %.0f us a grid point, %.2f of one "
                  "loop-O2 run of a point (%.0f us)\n",
                  point * 1e6, point / loop_run, loop_run * 1e6);
    return 0;
}

} // namespace vx::cli
