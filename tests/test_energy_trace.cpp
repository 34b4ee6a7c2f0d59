// SPDX-License-Identifier: MIT
// The energy over time: every sample of the examples against a long double
// computation written out here, the README's drift of the built-in orbit at
// three time steps, and the plot's labelled axes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cli/energy_trace.h"
#include "cli/plot.h"
#include "io/system_file.h"
#include "sim/run.h"
#include "sim/surface.h"

namespace {

using namespace vx;

// Holds EnergyTrace to figures recomputed in long double straight from the bodies, then checks its
// drift and the drift plot. In the first test a Checker observes run_simulation: after each step
// it passes the step count to the trace and, when the trace has added a sample, compares that
// sample with exact_figures of the same live SystemState. The trace is built before the run, so
// its first sample is the starting state, and finish() comes after the run, before the last sample
// is read. The other tests read only the final drift of a run, or plot three samples made by hand.
struct Exact {
    long double kinetic = 0, potential = 0, px = 0, py = 0, pz = 0, lx = 0, ly = 0, lz = 0;
    long double p_scale = 0, l_scale = 0; // sums of the terms' sizes, to judge a sum near 0
};

// The same figures in long double, over the pairs in either order.
Exact exact_figures(const SystemState& s)
{
    const long double g = 6.672e-11L;
    Exact e;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& a = s.bodies[i];
        if (!a.active)
            continue;
        const long double m = a.mass, x = a.pos.x, y = a.pos.y, z = a.pos.z;
        const long double vx = a.vel.x, vy = a.vel.y, vz = a.vel.z;
        e.kinetic += m * (vx * vx + vy * vy + vz * vz) / 2;
        e.px += m * vx;
        e.py += m * vy;
        e.pz += m * vz;
        e.lx += m * (y * vz - z * vy);
        e.ly += m * (z * vx - x * vz);
        e.lz += m * (x * vy - y * vx);
        // Opposite momenta cancel, so the sum itself is no measure of the rounding error: terms of
        // +5 and -5 give px = 0 but a scale of 10, hence a tolerance of 1e-12 rather than 0.
        e.p_scale += std::abs(m) * (std::abs(vx) + std::abs(vy) + std::abs(vz));
        e.l_scale += std::abs(m) * (std::abs(x) + std::abs(y) + std::abs(z)) *
                     (std::abs(vx) + std::abs(vy) + std::abs(vz));
        for (std::int32_t j = 0; j < s.body_count; ++j) {
            const TBody& b = s.bodies[j];
            if (j == i || !b.active)
                continue;
            const long double dx = x - b.pos.x, dy = y - b.pos.y, dz = z - b.pos.z;
            // Both loops run over all bodies, so each pair is met twice and half is taken each
            // time: bodies 0 and 1 add -g m0 m1 / 2r for i = 0 and again for i = 1. The skip of j
            // == i also keeps r from being 0.
            e.potential -= g * m * b.mass / std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
        }
    }
    return e;
}

// Checks each sample as the run takes it against exact_figures.
class Checker : public RunObserver {
public:
    Checker(const SystemState& s, EnergyTrace& trace) : s_(s), trace_(trace) {}
    bool keep_going(const RunProgress& p) override
    {
        // The trace decides which steps to sample, and a longer list is the only sign of it. The
        // check has to follow at once, since the next step overwrites the state it reads.
        const std::size_t before = trace_.samples().size();
        trace_.after_step(p.steps_done);
        if (trace_.samples().size() > before)
            check(trace_.samples().back());
        return true;
    }
    void check(const EnergySample& e)
    {
        const Exact x = exact_figures(s_);
        const long double scale = std::abs(x.kinetic) + std::abs(x.potential);
        EXPECT_NEAR(e.kinetic, x.kinetic, 1e-13 * scale);
        EXPECT_NEAR(e.potential, x.potential, 1e-13 * scale);
        EXPECT_NEAR(e.total, x.kinetic + x.potential, 1e-13 * scale);
        EXPECT_NEAR(e.px, x.px, 1e-13 * x.p_scale);
        EXPECT_NEAR(e.py, x.py, 1e-13 * x.p_scale);
        EXPECT_NEAR(e.pz, x.pz, 1e-13 * x.p_scale);
        EXPECT_NEAR(e.lx, x.lx, 1e-13 * x.l_scale);
        EXPECT_NEAR(e.ly, x.ly, 1e-13 * x.l_scale);
        EXPECT_NEAR(e.lz, x.lz, 1e-13 * x.l_scale);
        ++checked;
    }
    int checked = 0;

private:
    const SystemState& s_;
    EnergyTrace& trace_;
};

TEST(EnergyTrace, SamplesMatchALongDoubleComputationOnTheExamples)
{
    for (const char* name : {"default.ssf", "inner-planets.ssf", "figure-eight.ssf",
                             "binary-star.ssf", "sun-earth-moon.ssf"}) {
        SCOPED_TRACE(name);
        SystemState s;
        read_system_file(std::string(VEXORBIA_EXAMPLES_DIR) + "/" + name, s);
        s.steps = std::min(s.steps, 20000.0);
        // The checker reads pos and vel, so without this copy the first check would compare the
        // sample with other values than the starting ones.
        for (std::int32_t i = 0; i < s.body_count; ++i) {
            s.bodies[i].pos = s.bodies[i].pos0; // step 0 is taken from pos0
            s.bodies[i].vel = s.bodies[i].vel0;
        }
        EnergyTrace trace(nullptr, s, 0);
        Checker checker(s, trace);
        // The first sample exists before the run starts, so keep_going never sees it arrive.
        checker.check(trace.samples().front());
        NullSurface none;
        run_simulation(s, none, &checker);
        trace.finish();
        EXPECT_GT(checker.checked, 100);
        EXPECT_EQ(trace.samples().front().drift, 0);
        const EnergySample& last = trace.samples().back();
        EXPECT_EQ(last.step, static_cast<std::uint64_t>(s.steps));
        const double e0 = trace.samples().front().total;
        // Dividing by the size of e0 keeps the sign of the change: a bound system going from -10
        // to -9.9 has a drift of +0.01.
        EXPECT_DOUBLE_EQ(last.drift, (last.total - e0) / std::abs(e0));
    }
}

// README: the built-in orbit loses 1.0 % of its energy per year at
// dt = 8640 s, 0.10 % at 864 s and 0.010 % at 86.4 s (two figures).
TEST(EnergyTrace, BuiltInOrbitDriftsAsTheReadmeSays)
{
    const std::pair<double, double> cases[] = {{8640, 1.0e-2}, {864, 1.0e-3}, {86.4, 1.0e-4}};
    for (const auto& [dt, drift] : cases) {
        SCOPED_TRACE(dt);
        SystemState s;
        set_defaults(s);
        const double year = s.dt * s.steps; // the built-in run: 3640 steps of 8640 s
        s.dt = dt;
        // The same span for each step size: 3640 steps at 8640 s become 36400 at 864 s and 364000
        // at 86.4 s. 86.4 has no exact binary form, so the quotient is rounded to a whole count.
        s.steps = std::round(year / dt);
        EnergyTrace trace(nullptr, s, 0);
        NullSurface none;
        struct Sampler : RunObserver {
            EnergyTrace& t;
            explicit Sampler(EnergyTrace& trace) : t(trace) {}
            bool keep_going(const RunProgress& p) override
            {
                t.after_step(p.steps_done);
                return true;
            }
        } sampler(trace);
        run_simulation(s, none, &sampler);
        trace.finish();
        const double d = std::abs(trace.samples().back().drift);
        EXPECT_NEAR(d, drift, 0.05 * drift); // 1.0, 0.10 and 0.010 %
    }
}

TEST(EnergyTrace, PlotHasLabelledAxesAndTheCurve)
{
    std::vector<EnergySample> samples(3);
    samples[1].time = 50;
    samples[1].drift = 1e-5;
    samples[2].time = 100;
    samples[2].drift = 2e-5;
    const std::string svg = drift_plot_svg(samples);
    EXPECT_NE(svg.find(">time (s)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">relative energy drift</text>"), std::string::npos);
    EXPECT_NE(svg.find(">100</text>"), std::string::npos);
    EXPECT_NE(svg.find(">2e-05</text>"), std::string::npos);
    EXPECT_NE(svg.find("<polyline"), std::string::npos);
    // The PNG's curve runs from the bottom left to the top right corner.
    const Raster r = drift_plot_raster(samples);
    EXPECT_EQ(r.pixel(91, 349), Raster::black);
    EXPECT_EQ(r.pixel(598, 31), Raster::black);
    // Halfway across, the curve is near y = 190, so this point lies well above it and must be
    // blank.
    EXPECT_EQ(r.pixel(345, 100), Raster::white);
    EXPECT_TRUE(plot_path_known("a.png") && plot_path_known("b.svg") && !plot_path_known("c.pdf"));
}

} // namespace
