// SPDX-License-Identifier: MIT
// The redraw against fresh runs: for a table of systems, each kept under
// every view of a table of views and redrawn under every one, the redraw's
// drawing and observer calls equal a fresh run's with that view, line for
// line, and so does the fault. This file is also compiled with the core at
// -O0 and at -O3 -march=native.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "draw/draw_log.h"
#include "sim/path.h"
#include "sim/redraw.h"
#include "sim/run.h"
#include "tests/support/fault_of.h"
#include "tests/support/scenarios.h"
#ifdef VEXORBIA_EXAMPLES_DIR
#include "io/system_file.h"
#endif

namespace vx {
namespace {

// The drawing log, with a line for each trail selected too.
struct LogSurface : DrawSurface {
    std::ostringstream out;
    DrawLog log;
    LogSurface(std::int32_t w, std::int32_t h) : log(w, h, out) {}
    void repaint_now() override { log.repaint_now(); }
    std::int32_t width() const override { return log.width(); }
    std::int32_t height() const override { return log.height(); }
    void move_to(std::int32_t x, std::int32_t y) override { log.move_to(x, y); }
    void line_to(std::int32_t x, std::int32_t y) override { log.line_to(x, y); }
    void select_trail(std::int32_t body) override { out << "trail " << body << '\n'; }
};

// Writes every observer call into the same log; stops after stop_after steps.
struct LogObserver : RunObserver {
    std::ostream& out;
    std::uint64_t stop_after;
    LogObserver(std::ostream& o, std::uint64_t stop = ~std::uint64_t{0}) : out(o), stop_after(stop)
    {}
    bool keep_going(const RunProgress& p) override
    {
        char buf[96];
        std::snprintf(buf, sizeof buf, "step %llu %a %a\n",
                      static_cast<unsigned long long>(p.steps_done), p.elapsed, p.total);
        out << buf;
        return p.steps_done < stop_after;
    }
    void step_cut_short(const RunProgress& p, std::int32_t body) override
    {
        out << "cut " << p.steps_done << ' ' << body << '\n';
    }
};

struct Screen {
    View view;
    std::int32_t w, h;
};

void set_view(SystemState& s, const View& v)
{
    s.xs = v.xs;
    s.ys = v.ys;
    s.ox = v.ox;
    s.oy = v.oy;
    s.oz = v.oz;
}

// What a drawing left: its log and its fault ("none" without one).
struct Outcome {
    std::string log;
    std::string fault = "none";
};

Outcome fresh_run(const SystemState& system, const Screen& sc,
                  std::uint64_t stop = ~std::uint64_t{0})
{
    SystemState s = copy_state(system);
    set_view(s, sc.view);
    LogSurface surface(sc.w, sc.h);
    LogObserver observer(surface.out, stop);
    Outcome o;
    o.fault = fault_of([&] { run_simulation(s, surface, &observer); });
    o.log = surface.out.str();
    return o;
}

KeptPath keep(const SystemState& system, const Screen& sc, Outcome* seen = nullptr,
              std::uint64_t stop = ~std::uint64_t{0}, std::size_t budget = default_path_budget)
{
    SystemState s = copy_state(system);
    set_view(s, sc.view);
    LogSurface surface(sc.w, sc.h);
    LogObserver observer(surface.out, stop);
    KeptPath path;
    const std::string fault =
        fault_of([&] { run_keeping_path(s, surface, path, &observer, budget); });
    if (seen)
        *seen = {surface.out.str(), fault};
    return path;
}

Outcome redrawn(const KeptPath& path, const Screen& sc, RedrawResult* result = nullptr,
                std::uint64_t stop = ~std::uint64_t{0})
{
    LogSurface surface(sc.w, sc.h);
    LogObserver observer(surface.out, stop);
    Outcome o;
    RedrawResult r;
    o.fault = fault_of([&] { r = redraw(path, sc.view, surface, &observer); });
    o.log = surface.out.str();
    if (result)
        *result = r;
    return o;
}

// "" when equal, else where the two logs part.
std::string first_difference(const std::string& a, const std::string& b)
{
    if (a == b)
        return "";
    std::istringstream x(a), y(b);
    std::string lx, ly;
    for (int line = 1;; ++line) {
        const bool gx = static_cast<bool>(std::getline(x, lx));
        const bool gy = static_cast<bool>(std::getline(y, ly));
        if (!gx || !gy || lx != ly)
            return "line " + std::to_string(line) + ": \"" + (gx ? lx : "<end>") + "\" vs \"" +
                   (gy ? ly : "<end>") + "\"";
    }
}

// --- the systems -----------------------------------------------------------

struct NamedSystem {
    std::string name;
    std::function<SystemState()> make;
};

SystemState built_in()
{
    SystemState s;
    set_defaults(s);
    return s;
}

SystemState with_bodies(std::int32_t n)
{
    SystemState s;
    set_defaults(s);
    s.body_count = n;
    s.bodies = alloc_bodies(n);
    return s;
}

void put(TBody& b, double mass, Vec3 pos, Vec3 vel)
{
    b.mass = mass;
    b.pos0 = pos;
    b.vel0 = vel;
    b.active = mass != 0;
}

// Masses of all sizes and signs, some zero (inactive), positions in and out
// of view and on both sides of the eye.
SystemState random_system(unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    const std::int32_t n = 2 + static_cast<std::int32_t>(rng() % 7);
    SystemState s = with_bodies(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const double mass = rng() % 5 == 0 ? 0 : std::ldexp(u(rng), 100);
        put(s.bodies[i], mass, {3e11 * u(rng), 3e11 * u(rng), 6e11 * u(rng)},
            {3e4 * u(rng), 3e4 * u(rng), 3e4 * u(rng)});
    }
    s.dt = 3600 + 1000 * (seed % 3);
    s.steps = 800;
    return s;
}

// Falls into a huge mass and passes light speed after some 50 steps.
SystemState light_speed()
{
    SystemState s = with_bodies(3);
    put(s.bodies[0], 1e40, {0, 0, 0}, {0, 0, 0});
    put(s.bodies[1], 1, {1e13, 2e12, 0}, {-2.7e8, 0, 1e3});
    put(s.bodies[2], 1, {-1e13, 0, 3e12}, {0, 1e7, 0});
    s.dt = 100;
    s.steps = 300;
    s.xs = s.ys = 4e13;
    return s;
}

// Flies through the plane of the eye and on behind it.
SystemState behind_the_eye()
{
    SystemState s = with_bodies(2);
    put(s.bodies[0], 1e20, {1e11, 1e11, -2e11}, {0, 0, -1e6});
    put(s.bodies[1], 1e20, {-1e11, 5e10, 0}, {1e5, 0, -2e5});
    s.dt = 1000;
    s.steps = 800;
    s.ox = s.oy = 0;
    return s;
}

// Alone and unpulled, so its steps are exact: reaches the eye's depth
// (z = -ys) at step 5; an inactive body waits at the origin.
SystemState into_the_eye()
{
    SystemState s = with_bodies(2);
    put(s.bodies[0], 1, {1e11, 5e10, -3.5e11}, {0, 0, -1e8});
    put(s.bodies[1], 0, {0, 0, 0}, {0, 0, 0});
    s.dt = 100;
    s.steps = 20;
    s.ox = s.oy = 0;
    return s;
}

// Bodies 2 and 3 are 1e-100 m apart: body 2's pull overflows in step 1,
// after bodies 0 and 1 have moved.
SystemState motion_fault_in_step()
{
    SystemState s = with_bodies(4);
    put(s.bodies[0], 2e30, {1e10, 0, 0}, {0, 0, 0});
    put(s.bodies[1], 6e24, {1.5e11, 0, 0}, {0, 3e4, 0});
    put(s.bodies[2], 1e30, {0, 0, 0}, {0, 0, 0});
    put(s.bodies[3], 1e30, {1e-100, 0, 0}, {0, 0, 0});
    return s;
}

// One body at rest: step 1 moves nothing, then the whole-second counter
// cannot hold 1e300 s.
SystemState counter_fault()
{
    SystemState s = with_bodies(1);
    put(s.bodies[0], 1, {1e11, 1e11, 0}, {0, 0, 0});
    s.dt = 1e300;
    s.steps = 1;
    return s;
}

// dt * steps overflows once the first pixels are there.
SystemState total_fault()
{
    SystemState s = built_in();
    s.dt = 1e300;
    s.steps = 1e10;
    return s;
}

// Bodies 0 to 3 (together, so they feel only body 4) are thrown to about
// (1.3e308, 0, 1.3e308) in step 1 and switched off; then the counter cannot
// hold dt. Turned 120 degrees about OY, their depth overflows while their
// world-plane points would come out finite.
SystemState far_throw()
{
    SystemState s = with_bodies(5);
    for (std::int32_t i = 0; i < 4; ++i)
        put(s.bodies[i], 1e-300, {-1, 0, -1}, {0, 0, 0});
    put(s.bodies[4], 1.32e10, {0, 0, 0}, {0, 0, 0});
    s.dt = 2.89e154;
    s.steps = 1;
    s.ox = s.oy = s.oz = 0;
    return s;
}

SystemState no_steps()
{
    SystemState s = built_in();
    s.steps = 0;
    return s;
}

std::vector<NamedSystem> systems()
{
    std::vector<NamedSystem> v = {
        {"built-in", built_in},
        {"light speed", light_speed},
        {"behind the eye", behind_the_eye},
        {"into the eye", into_the_eye},
        {"motion fault in a step", motion_fault_in_step},
        {"counter fault", counter_fault},
        {"total fault", total_fault},
        {"far throw", far_throw},
        {"no steps", no_steps},
        {"no bodies", [] { return with_bodies(0); }},
    };
    for (unsigned seed : {1u, 2u, 3u})
        v.push_back({"random " + std::to_string(seed), [seed] { return random_system(seed); }});
#ifdef VEXORBIA_EXAMPLES_DIR
    for (const char* file :
         {"default", "binary-star", "figure-eight", "inner-planets", "sun-earth-moon"}) {
        v.push_back({file, [file] {
                         SystemState s;
                         read_system_file(std::string(VEXORBIA_EXAMPLES_DIR) + "/" + file + ".ssf",
                                          s);
                         // The first steps are enough to show every kind of line.
                         s.steps = std::min(s.steps, 1500.0);
                         return s;
                     }});
    }
#endif
    return v;
}

// --- the views, relative to the system's own ---------------------------------

struct NamedScreen {
    std::string name;
    std::function<Screen(const View&)> make;
};

std::vector<NamedScreen> screens()
{
    return {
        {"own",
         [](View v) {
             return Screen{v, 800, 600};
         }},
        {"turned",
         [](View v) {
             v.ox += 30;
             v.oy -= 60;
             v.oz += 90;
             return Screen{v, 1024, 768};
         }},
        {"depth overflows",
         [](View v) {
             v.ox = v.oz = 0;
             v.oy = 120;
             return Screen{v, 800, 600};
         }},
        {"zero angles",
         [](View v) {
             v.ox = v.oy = v.oz = 0;
             return Screen{v, 800, 600};
         }},
        {"large angles",
         [](View v) {
             v.ox = 721;
             v.oy = -1000;
             v.oz = 3600;
             return Screen{v, 640, 480};
         }},
        {"zoomed in",
         [](View v) {
             v.xs /= 8;
             v.ys /= 8;
             return Screen{v, 800, 600};
         }},
        {"eye close",
         [](View v) {
             v.ys /= 3;
             return Screen{v, 801, 599};
         }},
        {"pixels wrap",
         [](View v) {
             v.ys = 1e3;
             return Screen{v, 800, 600};
         }},
        {"pixels out of range",
         [](View v) {
             v.xs = 1e22;
             v.ys = 1e3;
             return Screen{v, 800, 600};
         }},
        {"overflow",
         [](View v) {
             v.xs = 1e308;
             v.ys = 1e-300;
             v.ox = v.oy = v.oz = 0;
             return Screen{v, 800, 600};
         }},
        {"zero observation area",
         [](View v) {
             v.xs = 0;
             return Screen{v, 800, 600};
         }},
        {"zero width",
         [](View v) {
             return Screen{v, 0, 600};
         }},
        {"one pixel",
         [](View v) {
             return Screen{v, 1, 1};
         }},
    };
}

// Every system kept under every view and redrawn under every view.
TEST(Redraw, EqualsAFreshRunForEverySystemAndView)
{
    const std::vector<NamedScreen> views = screens();
    for (const NamedSystem& sys : systems()) {
        const SystemState system = sys.make();
        const View own = view_of(system);
        std::vector<Screen> scr;
        std::vector<Outcome> fresh;
        for (const NamedScreen& v : views) {
            scr.push_back(v.make(own));
            fresh.push_back(fresh_run(system, scr.back()));
        }
        for (std::size_t k = 0; k < views.size(); ++k) {
            Outcome kept_run;
            const KeptPath path = keep(system, scr[k], &kept_run);
            const std::string where = sys.name + ", kept under " + views[k].name;
            // Keeping changes nothing of the run.
            ASSERT_EQ(first_difference(kept_run.log, fresh[k].log), "") << where;
            ASSERT_EQ(kept_run.fault, fresh[k].fault) << where;
            for (std::size_t v = 0; v < views.size(); ++v) {
                RedrawResult r;
                const Outcome o = redrawn(path, scr[v], &r);
                const std::string what = where + ", redrawn under " + views[v].name;
                if (path.covers_run() || k == v || o.fault != "none" || r.complete) {
                    EXPECT_TRUE(r.complete || o.fault != "none") << what;
                    EXPECT_EQ(first_difference(o.log, fresh[v].log), "") << what;
                    EXPECT_EQ(o.fault, fresh[v].fault) << what;
                } else {
                    // The path ended early: the start of the run, no more.
                    EXPECT_EQ(fresh[v].log.compare(0, o.log.size(), o.log), 0) << what;
                }
            }
        }
    }
}

TEST(Redraw, HowAPathEnds)
{
    using End = KeptPath::End;
    const Screen own_of_built_in{view_of(built_in()), 800, 600};
    struct Case {
        const char* name;
        SystemState (*make)();
        Screen screen;
        End end;
        std::uint64_t steps;
        const char* fault;
    } cases[] = {
        {"whole run", built_in, own_of_built_in, End::whole_run, 3640, ""},
        {"motion", motion_fault_in_step, own_of_built_in, End::motion_fault, 0,
         "Floating point overflow"},
        {"counter", counter_fault, own_of_built_in, End::motion_fault, 0,
         "Invalid floating point operation"},
        {"total", total_fault, own_of_built_in, End::motion_fault, 0, "Floating point overflow"},
        {"eye in step 5",
         into_the_eye,
         {view_of(into_the_eye()), 800, 600},
         End::view_fault,
         4,
         "Floating point division by zero"},
        {"map",
         built_in,
         {{0, 4e11, 0, 0, 0}, 800, 600},
         End::view_fault,
         0,
         "Floating point division by zero"},
    };
    for (const Case& c : cases) {
        const KeptPath path = keep(c.make(), c.screen);
        EXPECT_EQ(path.end(), c.end) << c.name;
        EXPECT_EQ(path.steps(), c.steps) << c.name;
        EXPECT_EQ(path.fault_message(), c.fault) << c.name;
    }
    // The built-in run keeps two positions a step in whole blocks.
    const KeptPath path = keep(built_in(), own_of_built_in);
    EXPECT_EQ(path.positions(), 7280u);
    EXPECT_GE(path.bytes(), 7280u * sizeof(Vec3));
    EXPECT_LE(path.bytes(), std::size_t{2} << 20);
}

TEST(Redraw, BodySwitchedOffMidRunIsKeptUpToItsLastStep)
{
    SystemState s = light_speed();
    LogSurface surface(800, 600);
    KeptPath path;
    run_keeping_path(s, surface, path);
    ASSERT_FALSE(s.bodies[1].active);
    EXPECT_EQ(path.end(), KeptPath::End::whole_run);
    EXPECT_LT(path.positions(), 3u * 300 - 100);
    EXPECT_GT(path.positions(), 2u * 300 + 20);
}

// A cancelled run keeps its steps so far; a redraw draws them and says the
// run would go on. An observer can cancel the redraw like the run.
TEST(Redraw, Cancelled)
{
    const SystemState system = built_in();
    const Screen own{view_of(system), 800, 600};
    const Screen turned{{4e11, 4e11, 10, 20, 30}, 800, 600};
    const KeptPath path = keep(system, own, nullptr, 100);
    EXPECT_EQ(path.end(), KeptPath::End::cancelled);
    EXPECT_EQ(path.steps(), 100u);
    RedrawResult r;
    const Outcome o = redrawn(path, turned, &r);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.steps, 100u);
    EXPECT_EQ(first_difference(o.log, fresh_run(system, turned, 100).log), "");

    const KeptPath whole = keep(system, own);
    const Outcome stopped = redrawn(whole, turned, &r, 250);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.steps, 250u);
    EXPECT_EQ(first_difference(stopped.log, fresh_run(system, turned, 250).log), "");
}

// Over its budget the path drops its positions; the run goes on as before
// and a redraw leaves the surface alone.
TEST(Redraw, OverBudget)
{
    const SystemState system = built_in();
    const Screen own{view_of(system), 800, 600};
    Outcome seen;
    const KeptPath path = keep(system, own, &seen, ~std::uint64_t{0}, 100000);
    EXPECT_EQ(path.end(), KeptPath::End::over_budget);
    EXPECT_EQ(path.positions(), 0u);
    EXPECT_EQ(first_difference(seen.log, fresh_run(system, own).log), "");
    RedrawResult r;
    const Outcome o = redrawn(path, own, &r);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(o.log, "");
}

} // namespace
} // namespace vx
