// SPDX-License-Identifier: MIT
// Every way of computing a step against the checked transcription: the
// same bits after every step, the same lines, the same fault with the same
// state left behind, for one thread and several, with each sum link the
// processor has (the guarded FMA link, and the x87 link forced), on the
// step's scenarios and on systems made to hit every class of link the
// guard flags. Also compiled with the core at -O0 and at -O3 -march=native.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/run.h"
#include "tests/support/recording_surface.h"
#include "tests/support/scenarios.h"
#ifndef VEXORBIA_ARITHMETIC_PORTABLE
#include "sim/x87/pair_terms.h"
#include "sim/x87/sum_link.h"
#include "tests/support/first_step_links.h"
#endif

namespace vx {
namespace {

// The records after every step.
struct Snapshots : RunObserver {
    const SystemState& s;
    std::vector<std::vector<TBody>> after;
    explicit Snapshots(const SystemState& state) : s(state) {}
    bool keep_going(const RunProgress&) override
    {
        after.emplace_back(s.bodies.data(), s.bodies.data() + s.body_count);
        return true;
    }
    // Where a fault cut the last step short: -1 for none.
    std::int32_t cut_at = -1;
    void step_cut_short(const RunProgress&, std::int32_t body) override { cut_at = body; }
};

struct Outcome {
    std::vector<std::vector<TBody>> steps;
    SystemState final_state;
    std::string fault = "";
    std::int32_t cut_at = -1;
    std::vector<Recorder::Op> ops;
};

// A run of sc drawn on a recorder, or on a surface that keeps nothing (on
// which the run leaves out the pixels that cannot fault).
Outcome run_with(const Scenario& sc, StepOptions options, bool drawn = true)
{
    Outcome out;
    out.final_state = copy_state(sc.state);
    Recorder r(800, 600);
    NullSurface none(800, 600);
    Snapshots snap(out.final_state);
    try {
        run_simulation(out.final_state, drawn ? static_cast<DrawSurface&>(r) : none, &snap,
                       options);
    } catch (const FloatingPointError& e) {
        out.fault = e.what();
    }
    out.steps = std::move(snap.after);
    out.cut_at = snap.cut_at;
    out.ops = std::move(r.ops);
    return out;
}

// The sum links each run takes: the guarded FMA link where the processor
// has it, and the x87 link; the FMA link is on again after.
struct SumLinks {
#ifdef VEXORBIA_ARITHMETIC_PORTABLE
    static constexpr bool kinds[] = {false};
    static void use(bool) {}
#else
    static constexpr bool kinds[] = {true, false};
    static void use(bool fma) { pass::use_fma_links(fma); }
#endif
    ~SumLinks() { use(true); }
};

// Every way of stepping sc against the checked transcription.
void expect_as_checked(const Scenario& sc)
{
    const std::int32_t all = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    const struct Config {
        const char* name;
        StepOptions options;
    } configs[] = {
        {"per body", {1, StepKernel::per_body}},
        {"pipelined, 1 thread", {1, StepKernel::pipelined}},
        {"pipelined, 2 threads", {2, StepKernel::pipelined}},
        {"pipelined, 3 threads", {3, StepKernel::pipelined}},
        {"pipelined, all threads", {all > 3 ? all : 4, StepKernel::pipelined}},
    };
    // Each way drawn, and the one-core and threaded pipelined ways also on
    // a surface that keeps nothing.
    std::vector<std::pair<Config, bool>> runs;
    for (const Config& c : configs) {
        runs.push_back({c, true});
        if (c.options.kernel == StepKernel::pipelined && c.options.threads <= 2)
            runs.push_back({c, false});
    }
    const Outcome ref = run_with(sc, {1, StepKernel::checked});
    EXPECT_EQ(ref.fault, sc.fault) << sc.name;
    const SumLinks links;
    for (const bool fma : SumLinks::kinds) {
        SumLinks::use(fma);
        for (const auto& [c, drawn] : runs) {
            const Outcome out = run_with(sc, c.options, drawn);
            const std::string what = sc.name + ", " + c.name + (fma ? ", FMA link" : ", x87 link") +
                                     (drawn ? "" : ", nothing drawn");
            EXPECT_EQ(out.fault, ref.fault) << what;
            EXPECT_EQ(out.cut_at, ref.cut_at) << what << ": where the fault cut the step short";
            ASSERT_EQ(out.steps.size(), ref.steps.size()) << what;
            std::string where;
            for (std::size_t k = 0; k < ref.steps.size(); ++k) {
                ASSERT_EQ(out.steps[k].size(), ref.steps[k].size()) << what;
                ASSERT_TRUE(same_bodies(out.steps[k].data(), ref.steps[k].data(),
                                        static_cast<std::int32_t>(ref.steps[k].size()), &where))
                    << what << ": step " << k + 1 << ", " << where;
            }
            EXPECT_TRUE(same_state(out.final_state, ref.final_state, &where))
                << what << ": after the run, " << where;
            EXPECT_TRUE(!drawn || out.ops == ref.ops) << what << ": the lines differ";
        }
    }
}

TEST(Kernels, SameBitsLinesAndFaultsAsTheCheckedTranscription)
{
    for (const Scenario& sc : step_scenarios(VEXORBIA_EXAMPLES_DIR))
        expect_as_checked(sc);
}

#ifndef VEXORBIA_ARITHMETIC_PORTABLE
// The links of a first step as the passes sum them, by what the guard does
// with them: kept, or flagged as a zero, tiny or subnormal, not finite, or
// near a midpoint; those on a power of two (whose gap below is half that
// above); and those the FMA alone gets wrong.
struct LinkClasses {
    long kept = 0, zero = 0, power_of_two = 0, tiny = 0, not_finite = 0, near_midpoint = 0;
    long differ = 0;
};

LinkClasses first_step_links(const SystemState& s)
{
    LinkClasses out;
    for_each_first_step_link(s, [&](const FirstStepLink& l) {
        out.differ += !same_bits(std::fma(l.k, l.d, l.acc), l.x87);
        int e = 0;
        out.power_of_two += l.f != 0 && std::isfinite(l.f) && std::fabs(std::frexp(l.f, &e)) == 0.5;
        if (!l.flagged)
            ++out.kept;
        else if (l.f == 0)
            ++out.zero;
        else if (!std::isfinite(l.f))
            ++out.not_finite;
        else if (std::fabs(l.f) < 0x1p-968)
            ++out.tiny;
        else
            ++out.near_midpoint;
    });
    return out;
}

// n bodies of one mass at the given places, at rest.
Scenario still_bodies(const char* name, const std::vector<Vec3>& at, double mass, const char* fault)
{
    Scenario sc{name, ring_system(static_cast<std::int32_t>(at.size())), fault};
    for (std::size_t i = 0; i < at.size(); ++i) {
        TBody& b = sc.state.bodies[i];
        b.mass = mass;
        b.pos = b.pos0 = at[i];
        b.vel = b.vel0 = {0, 0, 0};
        b.active = true;
    }
    sc.state.dt = 1;
    sc.state.steps = 3;
    return sc;
}

// A mass whose -G m rounds to -2^40 exactly, so that bodies 2^10 m apart
// pull with k = -2^10 and k d = -+2^20.
double power_of_two_mass()
{
    double m = 0x1p40 / 6.672e-11;
    for (int i = 0; i < 200; ++i, m = std::nextafter(m, 0.0))
        if (static_cast<double>(neg_gm_of(m)) == -0x1p40)
            return m;
    ADD_FAILURE() << "no mass gives -G m = -2^40";
    return m;
}

TEST(Kernels, SystemsMadeToHitTheGuardStepAsTheCheckedTranscription)
{
    if (!pass::fma_links_available())
        GTEST_SKIP() << "no FMA on this processor: the x87 link alone is used, tested above";
    // Twelve bodies a metre or so apart with masses of 1e-305 kg: their
    // pulls are subnormal. One body 2^10 m from eleven on one spot, of a
    // mass that makes every pull a power of two (and the y, z sums zero).
    // Eleven bodies of 1e300 kg at 1e-9 m: the pulls overflow. A ring of
    // 300, with links near a midpoint that the FMA alone gets wrong.
    std::vector<Vec3> metre_apart, on_a_line, close;
    for (int i = 0; i < 12; ++i) {
        metre_apart.push_back({1.0 * i, 0.5 * (i * i % 7), 0.25 * (i % 3)});
        on_a_line.push_back({i == 0 ? 0 : 0x1p10, 0, 0});
        close.push_back({1e-9 * i, 0, 0});
    }
    close.pop_back();
    struct Case {
        Scenario sc;
        std::vector<long LinkClasses::*> hits;
    } cases[] = {
        {still_bodies("subnormal pulls", metre_apart, 1e-305, ""), {&LinkClasses::tiny}},
        {still_bodies("power-of-two pulls", on_a_line, power_of_two_mass(), ""),
         {&LinkClasses::power_of_two}},
        {still_bodies("overflowing pulls", close, 1e300, "Floating point overflow"),
         {&LinkClasses::not_finite}},
        {{"ring of 300", ring_system(300), ""},
         {&LinkClasses::near_midpoint, &LinkClasses::differ, &LinkClasses::kept}},
    };
    for (Case& c : cases) {
        c.sc.state.steps = std::min(c.sc.state.steps, 2.0);
        const LinkClasses hit = first_step_links(c.sc.state);
        for (long LinkClasses::*h : c.hits)
            EXPECT_GT(hit.*h, 0) << c.sc.name << ": not the links it is made for";
        EXPECT_GT(hit.zero, 0) << c.sc.name << ": the first body's own term on 0";
        expect_as_checked(c.sc);
    }
}
#endif
// Every way out of the small systems' step (3 to 8 bodies), at the first,
// a middle and the last body: a fault in the advance (a position or a
// velocity out of range, a NaN velocity at the speed test), a pixel that
// faults, a body switched off at light speed or going on at it exactly, a
// -0 pull that the body's own term makes +0, and a dt whose half is no
// double. The other bodies are a ring of light ones that barely move.
namespace small {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const std::string overflow = "Floating point overflow";
const std::string invalid = "Invalid floating point operation";
const std::string by_zero = "Floating point division by zero";

TBody body(double mass, Vec3 pos, Vec3 vel)
{
    TBody b;
    b.mass = mass;
    b.pos0 = b.pos = pos;
    b.vel0 = b.vel = vel;
    b.active = true;
    return b;
}

// n bodies of 1 kg on a ring of 1e10 m at 1 km/s, the bodies in `set`
// (index, body) put in their places.
SystemState ring_with(std::int32_t n, const std::vector<std::pair<std::int32_t, TBody>>& set,
                      double dt, std::int32_t ox, std::int32_t oy)
{
    SystemState s;
    set_defaults(s);
    s.body_count = n;
    s.bodies = alloc_bodies(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        s.bodies[i] = body(1, {1e10 * std::cos(a), 1e10 * std::sin(a), 0},
                           {-1e3 * std::sin(a), 1e3 * std::cos(a), 0});
    }
    for (const auto& [i, b] : set)
        s.bodies[i] = b;
    s.dt = dt;
    s.steps = 3;
    s.ox = ox;
    s.oy = oy;
    return s;
}

} // namespace small

TEST(Kernels, SmallSystemsLeaveTheStepWhereTheCheckedTranscriptionDoes)
{
    using namespace small;
    struct Kind {
        const char* name;
        // The special bodies for a system of n with the first at index k.
        std::vector<std::pair<std::int32_t, TBody>> (*bodies)(std::int32_t n, std::int32_t k);
        double dt;
        std::string fault;
        bool first_only = false, not_first = false;
        std::int32_t ox = -45, oy = -45;
    };
    using Set = std::vector<std::pair<std::int32_t, TBody>>;
    const Kind kinds[] = {
        {"its position overflows",
         [](std::int32_t, std::int32_t k) {
             return Set{{k, body(1, {0, 0, 0}, {1e308, 0, 0})}};
         },
         1.8, overflow},
        // Body 1, of 1e303 kg 1 m away, pulls it beyond the largest double.
        {"its velocity overflows",
         [](std::int32_t, std::int32_t) {
             return Set{{0, body(1, {0, 0, 0}, {1.7976931348623157e308, 0, 0})},
                        {1, body(1e303, {1, 0, 0}, {0, 0, 0})}};
         },
         0.5, overflow, true},
        // An infinite position and speed: switched off, and then its pixel.
        {"an infinite velocity",
         [](std::int32_t, std::int32_t k) {
             return Set{{k, body(1, {0, 0, 0}, {inf, 0, 0})}};
         },
         1, invalid},
        {"a NaN velocity at the speed test",
         [](std::int32_t, std::int32_t k) {
             return Set{{k, body(1, {0, 0, 0}, {nan, 1e3, 0})}};
         },
         1, invalid},
        {"at light speed exactly, it goes on",
         [](std::int32_t, std::int32_t k) {
             return Set{{k, body(1, {0, 0, 0}, {0, 3e8, 0})}};
         },
         1, ""},
        {"just faster than light, it is switched off",
         [](std::int32_t, std::int32_t k) {
             return Set{{k, body(1, {0, 0, 0}, {4, 3e8, 0})}};
         },
         1, ""},
        // Face on, its pixel goes from below 2^62 to beyond it in one step.
        {"its pixel beyond every pixel",
         [](std::int32_t, std::int32_t k) {
             return Set{{k, body(1, {2.2e27, 0, 0}, {2.9e8, 0, 0})}};
         },
         9e18, invalid, false, false, 0, 0},
        {"its depth at the view's distance",
         [](std::int32_t, std::int32_t k) {
             return Set{{k, body(1, {1e10, 0, -4e11 + 1e8}, {0, 0, -1e8})}};
         },
         1, by_zero, false, false, 0, 0},
        // The bodies before it at z = 0, it and those after at the smallest
        // double: its pull in z from those before is -0, which its own term
        // makes +0, and the terms after it keep.
        {"a -0 pull before its own term",
         [](std::int32_t n, std::int32_t k) {
             Set set;
             for (std::int32_t i = k; i < n; ++i) {
                 const double a = 6.283185307179586 * i / n;
                 set.push_back({i, body(1, {1e10 * std::cos(a), 1e10 * std::sin(a), 5e-324},
                                        {-1e3 * std::sin(a), 1e3 * std::cos(a), 0})});
             }
             return set;
         },
         1, "", false, true},
        // dt is the smallest double, whose half rounds to 0: the kick from
        // a pull of 4.5e304 is all that lifts v dt off a tie.
        {"a dt whose half is no double",
         [](std::int32_t n, std::int32_t k) {
             return Set{{k, body(1, {0, 0, 0}, {0.5, 0, 0})},
                        {(k + 1) % n, body(1.7e308, {5e-4, 0, 0}, {0, 0, 0})}};
         },
         5e-324, ""},
    };
    const struct Config {
        const char* name;
        StepOptions options;
    } configs[] = {
        {"1 thread", {1, StepKernel::pipelined}},
        {"2 threads", {2, StepKernel::pipelined}},
    };
    for (const std::int32_t n : {3, 5, 8})
        for (const Kind& kind : kinds)
            for (const std::int32_t k : {0, n / 2, n - 1}) {
                if ((kind.first_only && k != 0) || (kind.not_first && k == 0))
                    continue;
                const Scenario sc{
                    std::to_string(n) + " bodies, body " + std::to_string(k) + ": " + kind.name,
                    ring_with(n, kind.bodies(n, k), kind.dt, kind.ox, kind.oy), kind.fault};
                const Outcome ref = run_with(sc, {1, StepKernel::checked});
                ASSERT_EQ(ref.fault, sc.fault) << sc.name;
                for (const Config& c : configs) {
                    const Outcome out = run_with(sc, c.options);
                    const std::string what = sc.name + ", " + c.name;
                    EXPECT_EQ(out.fault, ref.fault) << what;
                    EXPECT_EQ(out.cut_at, ref.cut_at) << what;
                    ASSERT_EQ(out.steps.size(), ref.steps.size()) << what;
                    std::string where;
                    for (std::size_t s = 0; s < ref.steps.size(); ++s)
                        ASSERT_TRUE(
                            same_bodies(out.steps[s].data(), ref.steps[s].data(), n, &where))
                            << what << ": step " << s + 1 << ", " << where;
                    EXPECT_TRUE(same_state(out.final_state, ref.final_state, &where))
                        << what << ": after the run, " << where;
                    EXPECT_TRUE(out.ops == ref.ops) << what << ": the lines differ";
                }
            }
}

} // namespace
} // namespace vx
