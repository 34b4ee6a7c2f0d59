// SPDX-License-Identifier: MIT
#include "tests/support/scenarios.h"

#include <cmath>
#include <limits>
#include <random>
#include <tuple>

#include "io/system_file.h"
#include "sim/projection.h"

namespace vx {

void reset_to_input(SystemState& s)
{
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        s.bodies[i].pos = s.bodies[i].pos0;
        s.bodies[i].vel = s.bodies[i].vel0;
    }
}

namespace {

// Deterministic draws: mt19937_64's sequence is fixed by the standard,
// and these maps from it are our own.
struct Draw {
    std::mt19937_64 g;
    explicit Draw(std::uint64_t seed) : g(seed) {}
    double unit() { return static_cast<double>(g() >> 11) * 0x1p-53; } // [0, 1)
    double signed_unit() { return 2 * unit() - 1; }
    double log_uniform(double lo_exp, double hi_exp)
    {
        return std::pow(10.0, lo_exp + (hi_exp - lo_exp) * unit());
    }
    bool chance(double p) { return unit() < p; }
};

TBody make_body(double mass, Vec3 pos, Vec3 vel, bool active)
{
    TBody b;
    b.mass = mass;
    b.pos0 = b.pos = pos;
    b.vel0 = b.vel = vel;
    b.active = active;
    return b;
}

SystemState with_bodies(std::vector<TBody> bodies, double dt, double steps)
{
    SystemState s;
    set_defaults(s);
    s.body_count = static_cast<std::int32_t>(bodies.size());
    s.bodies = alloc_bodies(s.body_count);
    for (std::int32_t i = 0; i < s.body_count; ++i)
        s.bodies[i] = bodies[static_cast<std::size_t>(i)];
    s.dt = dt;
    s.steps = steps;
    return s;
}

} // namespace

SystemState random_system(std::uint64_t seed, std::int32_t n)
{
    Draw d(seed);
    std::vector<TBody> bodies;
    const double scale = d.log_uniform(0, 14);
    for (std::int32_t i = 0; i < n; ++i) {
        double mass = d.log_uniform(-3, 32);
        if (d.chance(0.1))
            mass = -mass;
        if (d.chance(0.08))
            mass = 0;
        Vec3 pos{scale * d.signed_unit(), scale * d.signed_unit(), scale * d.signed_unit()};
        if (i > 0 && d.chance(0.05))
            pos = bodies[static_cast<std::size_t>(d.g() % static_cast<std::uint64_t>(i))].pos0;
        const double speed = d.log_uniform(0, 5);
        const Vec3 vel{speed * d.signed_unit(), speed * d.signed_unit(), speed * d.signed_unit()};
        bodies.push_back(make_body(mass, pos, vel, mass != 0 && !d.chance(0.05)));
    }
    SystemState s = with_bodies(bodies, d.log_uniform(-1, 4), 4);
    s.xs = s.ys = 4 * scale;
    s.ox = static_cast<std::int32_t>(d.g() % 360) - 180;
    s.oy = static_cast<std::int32_t>(d.g() % 360) - 180;
    s.oz = static_cast<std::int32_t>(d.g() % 360) - 180;
    return s;
}

bool same_state(const SystemState& a, const SystemState& b, std::string* where)
{
    return a.body_count == b.body_count &&
           same_bodies(a.bodies.data(), b.bodies.data(), a.body_count, where);
}

bool same_bodies(const TBody* a, const TBody* b, std::int32_t n, std::string* where)
{
    for (std::int32_t i = 0; i < n; ++i) {
        const TBody& x = a[i];
        const TBody& y = b[i];
        const char* field = !same_bits(x.pos, y.pos)   ? "pos"
                            : !same_bits(x.vel, y.vel) ? "vel"
                            : !same_bits(x.acc, y.acc) ? "acc"
                            : x.active != y.active     ? "active"
                                                       : nullptr;
        if (field) {
            if (where)
                *where = "body " + std::to_string(i) + " " + field;
            return false;
        }
    }
    return true;
}

std::vector<Scenario> step_scenarios(const std::string& examples_dir)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const char* overflow = "Floating point overflow";
    const char* invalid = "Invalid floating point operation";
    std::vector<Scenario> out;

    SystemState built_in;
    set_defaults(built_in);
    built_in.steps = 40;
    out.push_back({"built-in", std::move(built_in), ""});

    for (const char* name :
         {"binary-star", "default", "figure-eight", "inner-planets", "sun-earth-moon"}) {
        SystemState s;
        read_system_file(examples_dir + "/" + name + ".ssf", s);
        s.steps = 25;
        out.push_back({std::string("example ") + name, std::move(s), ""});
    }

    out.push_back({"ring of 7", ring_system(7), ""});
    out.back().state.steps = 5;
    const std::int32_t sizes[] = {1, 2, 3, 4, 5, 8, 13, 31, 64, 100, 150, 300};
    std::uint64_t seed = 1;
    for (std::int32_t n : sizes)
        for (int k = 0; k < (n <= 13 ? 6 : n <= 100 ? 2 : 1); ++k, ++seed) {
            out.push_back({"random " + std::to_string(n) + " seed " + std::to_string(seed),
                           random_system(seed, n), ""});
            if (n >= 150)
                out.back().state.steps = 2;
        }

    const std::size_t first_edge_case = out.size();
    // The edge cases of the step, each the bodies, dt, steps and the fault
    // the run ends with, under the default view.
    const auto far_pair_after_ten = [] {
        std::vector<TBody> bodies;
        for (int i = 0; i < 10; ++i)
            bodies.push_back(make_body(1e24, {1e11 * i, 2e10 * i, 0}, {0, 1e4, 0}, true));
        bodies.push_back(make_body(1, {4e102, 0, 0}, {0, 0, 0}, true));
        bodies.push_back(make_body(1, {-4e102, 0, 0}, {0, 0, 0}, true));
        return bodies;
    };
    // A body whose x2 and y2 under the view (0, 0, 30) are about
    // (2^54 - 300) 5e8 and (2^54 + 100) / 1.5e-9, so that with the default
    // view size its pixel values lie some 100 to 500 above 2^54 and below
    // -2^54, and whose velocity moves it along x2 alone by some 20 pixels a
    // step of 100 s.
    const auto wrapped_through_turn_c = [] {
        const ViewRotation r = make_view_rotation(0, 0, 30);
        const ext c = r.cos_c, sn = r.sin_c;
        // x2 = c x - s y, y2 = c y + s x2: solved for x and y.
        const ext x2 = (0x1p54L - 300) * 5e8L, y2 = (0x1p54L + 100) / 1.5e-9L;
        const ext y = (y2 - sn * x2) / c, x = (x2 + sn * y) / c;
        const ext step = 1e8L; // d x2 per second, with d y2 = 0
        const ext vy = -sn * step / c, vx = (step + sn * vy) / c;
        return make_body(1e-20, {static_cast<double>(x), static_cast<double>(y), 0},
                         {static_cast<double>(vx), static_cast<double>(vy), 0}, true);
    };
    const struct EdgeCase {
        const char* name;
        std::vector<TBody> bodies;
        double dt, steps;
        const char* fault;
        std::int32_t ox = -45, oy = -45; // the turns about OX and OY
        double view_size = 4e11;         // xs and ys
    } edge_cases[] = {
        // Zero masses and switched-off bodies among moving ones.
        {"zero-mass and inactive",
         {make_body(1e30, {0, 0, 0}, {0, 0, 0}, true),
          make_body(0, {1e11, 0, 0}, {0, 3e4, 0}, false),
          make_body(5e24, {-1e11, 0, 0}, {0, -3e4, 0}, false),
          make_body(6e24, {0, 1e11, 0}, {3e4, 0, 0}, true)},
         3600,
         30,
         ""},
        {"negative masses",
         {make_body(-1e30, {0, 0, 0}, {0, 0, 0}, true),
          make_body(1e30, {1e11, 0, 1e10}, {0, 3e4, 0}, true),
          make_body(-3e29, {0, -5e10, 0}, {1e4, 0, 0}, true)},
         3600,
         30,
         ""},
        {"coincident bodies",
         {make_body(1e30, {1e10, 2e10, 3e10}, {0, 0, 0}, true),
          make_body(2e30, {1e10, 2e10, 3e10}, {0, 0, 0}, true),
          make_body(1e24, {1e11, 0, 0}, {0, 3e4, 0}, true),
          make_body(1e24, {1e11, 0, 0}, {0, 3e4, 0}, true)},
         3600,
         10,
         ""},
        // Body 1 crosses the light-speed limit in the first step; bodies 2
        // and 3 no longer feel it in that very step.
        {"light-speed switch-off mid-step",
         {make_body(1e35, {0, 0, 0}, {0, 0, 0}, true),
          make_body(1e20, {1e6, 0, 0}, {-2.9999e8, 0, 0}, true),
          make_body(1e20, {1e9, 0, 0}, {0, 1e5, 0}, true),
          make_body(1e20, {0, 1e9, 0}, {1e5, 0, 0}, true)},
         1e-4,
         3,
         ""},
        // Faults: the run stops at the operation, with what was stored
        // before. Body 0 is off and massless: nobody else reaches so far.
        {"overflow of r2 at body 2",
         {make_body(0, {0, 0, 0}, {0, 0, 0}, false),
          make_body(1e24, {-1e154, 0, 0}, {0, 3e4, 0}, true),
          make_body(1, {1e154, 0, 0}, {0, 0, 0}, true)},
         1,
         3,
         overflow},
        // r3 overflows between the two far bodies (r2 does not), late in a
        // large system: the first far body's terms are formed with the pull
        // of the body before it, so the fault must be found there and not
        // after.
        {"overflow of r3 between two far bodies after ten others", far_pair_after_ten(), 1, 3,
         overflow},
        {"overflow in the advance of body 2",
         {make_body(1, {0, 0, 0}, {0, 0, 0}, true), make_body(1, {1e11, 0, 0}, {0, 3e4, 0}, true),
          make_body(1, {-1e11, 0, 0}, {1e300, 0, 0}, true),
          make_body(1, {0, 1e11, 0}, {0, 0, 0}, true)},
         1e10,
         3,
         overflow},
        {"overflow of k at body 1",
         {make_body(1e300, {0, 0, 0}, {0, 0, 0}, true),
          make_body(1, {1e-100, 0, 0}, {0, 0, 0}, true)},
         1,
         3,
         overflow},
        {"invalid from an infinite position",
         {make_body(1e30, {0, 0, 0}, {0, 0, 0}, true),
          make_body(1e24, {1e11, 0, 0}, {0, 3e4, 0}, true),
          make_body(1, {inf, 0, 0}, {0, 0, 0}, true)},
         1,
         3,
         invalid},
        {"invalid from a NaN velocity at the speed test",
         {make_body(1e30, {0, 0, 0}, {0, 0, 0}, true),
          make_body(1e24, {1e11, 0, 0}, {nan, 3e4, 0}, true),
          make_body(1e24, {-1e11, 0, 0}, {0, 3e4, 0}, true)},
         1,
         3,
         invalid},
        // Body 1 reaches depth -ys exactly at its first step: the view
        // divides by zero after body 0 has moved and drawn.
        {"division by zero in the view",
         {make_body(1, {1e10, 0, 0}, {0, 1e3, 0}, true),
          make_body(1, {1e10, 0, -4e11 + 1e8}, {0, 0, -1e8}, true),
          make_body(1, {-1e10, 0, 0}, {0, 1e3, 0}, true)},
         1,
         3,
         "Floating point division by zero",
         0,
         0},
        // The last body's depth overflows while every pair term stays
        // finite, so that only the small step's pixel pass sees it.
        {"overflow of the depth in a small system",
         {make_body(1, {6e307, 6e307, 6e307}, {0, 0, 0}, true),
          make_body(1, {6e307, 6e307, 6e307}, {0, 0, 0}, true),
          make_body(1, {6e307, 6e307, 6e307}, {1e8, 1e8, 1e8}, true)},
         1e299,
         2,
         overflow,
         129,
         -127},
    };
    for (const EdgeCase& e : edge_cases) {
        SystemState s = with_bodies(e.bodies, e.dt, e.steps);
        s.ox = e.ox;
        s.oy = e.oy;
        s.xs = s.ys = e.view_size;
        out.push_back({e.name, std::move(s), e.fault});
    }

    // Face on, body `which` of n light bodies flies from the origin straight
    // at the viewer, 1e10 m a step, and reaches depth -ys (4e11 m) at step
    // 40, where the view divides by zero: its pixel cannot fault in the
    // first steps and faults once it has left that region, in the small
    // step, after the pipelined pass and within it.
    const auto into_the_viewer = [](std::int32_t n, std::int32_t which) {
        std::vector<TBody> bodies;
        for (std::int32_t i = 0; i < n; ++i)
            bodies.push_back(i == which
                                 ? make_body(1, {1e10, 0, 0}, {0, 0, -1e8}, true)
                                 : make_body(1, {1e10 * (i - n / 2), 2e10, 0}, {0, 1e3, 0}, true));
        SystemState s = with_bodies(bodies, 100, 50);
        s.ox = s.oy = s.oz = 0;
        return s;
    };
    for (const auto& [n, which] : {std::pair{3, 1}, {10, 9}, {20, 5}})
        out.push_back({"body " + std::to_string(which) + " of " + std::to_string(n) +
                           " into the viewer from where no pixel faults",
                       into_the_viewer(n, which), "Floating point division by zero"});

    // Two bodies step in one piece of code of their own: each way out of
    // it, under a view that turns about OZ and one that does not.
    const EdgeCase two_bodies[] = {
        {"coincident",
         {make_body(1e30, {1e10, 2e10, 3e10}, {0, 0, 0}, true),
          make_body(2e30, {1e10, 2e10, 3e10}, {0, 0, 0}, true)},
         3600,
         10,
         ""},
        {"negative mass",
         {make_body(-1e30, {0, 0, 0}, {0, 0, 0}, true),
          make_body(1e30, {1e11, 0, 1e10}, {0, 3e4, 0}, true)},
         3600,
         30,
         ""},
        {"the second faster than light",
         {make_body(1e35, {0, 0, 0}, {0, 0, 0}, true),
          make_body(1e20, {1e6, 0, 0}, {-2.9999e8, 0, 0}, true)},
         1e-4,
         3,
         ""},
        {"the first faster than light",
         {make_body(1e20, {1e6, 0, 0}, {-2.9999e8, 0, 0}, true),
          make_body(1e35, {0, 0, 0}, {0, 0, 0}, true)},
         1e-4,
         3,
         ""},
        // At light speed exactly a body goes on (its square of speed is
        // 9e16); with the next square of speed, 9e16 + 16, it is switched off.
        {"the second at light speed",
         {make_body(1, {0, 0, 0}, {0, 0, 0}, true), make_body(1, {1e11, 0, 0}, {0, 3e8, 0}, true)},
         1,
         3,
         ""},
        {"the second just faster than light",
         {make_body(1, {0, 0, 0}, {0, 0, 0}, true), make_body(1, {1e11, 0, 0}, {4, 3e8, 0}, true)},
         1,
         3,
         ""},
        // The first body's checks fail in a later step, which the fast way
        // works out while the step before ends.
        {"the first faster than light in the third step",
         {make_body(1e20, {1e6, 0, 0}, {-2.99e8, 0, 0}, true),
          make_body(1e35, {0, 0, 0}, {0, 0, 0}, true)},
         6e-8,
         5,
         ""},
        {"overflow in the advance of the second",
         {make_body(1, {0, 0, 0}, {0, 0, 0}, true),
          make_body(1, {1e11, 0, 0}, {1e300, 0, 0}, true)},
         1e10,
         3,
         overflow},
        // k is 0 (r2 rounds to 0; -G m / r3 rounds to -0) while d is not.
        {"too close to pull",
         {make_body(1, {0, 0, 0}, {0, 0, 0}, true), make_body(1, {1e-170, 0, 0}, {0, 0, 0}, true)},
         1,
         3,
         ""},
        {"too light to pull",
         {make_body(5e-324, {1e10, 0, 0}, {0, 0, 0}, true),
          make_body(5e-324, {0, 0, 0}, {0, 0, 0}, true)},
         1,
         3,
         ""},
        // The second's pull rounds to -0, which its own zero term makes +0.
        {"a pull below the smallest double",
         {make_body(5e-324, {0, 0, 0}, {0, 0, 0}, true),
          make_body(5e-324, {3.2e-5, 0, 0}, {0, 0, 0}, true)},
         1,
         3,
         ""},
        {"NaN velocity at the speed test",
         {make_body(1e30, {0, 0, 0}, {0, 0, 0}, true),
          make_body(1e24, {1e11, 0, 0}, {nan, 3e4, 0}, true)},
         1,
         3,
         invalid},
        // Face on, the first body's pixel goes from below 2^62 to beyond
        // 2^63 in one step.
        {"the first beyond every pixel",
         {make_body(1, {2.2e27, 0, 0}, {2.9e8, 0, 0}, true),
          make_body(1, {0, 0, 0}, {0, 0, 0}, true)},
         9e18,
         2,
         invalid,
         0,
         0},
        {"division by zero in the view at the first",
         {make_body(1, {1e10, 0, -4e11 + 1e8}, {0, 0, -1e8}, true),
          make_body(1, {1e10, 0, 0}, {0, 1e3, 0}, true)},
         1,
         3,
         "Floating point division by zero",
         0,
         0},
        {"division by zero in the view at the second",
         {make_body(1, {1e10, 0, 0}, {0, 1e3, 0}, true),
          make_body(1, {1e10, 0, -4e11 + 1e8}, {0, 0, -1e8}, true)},
         1,
         3,
         "Floating point division by zero",
         0,
         0},
        {"overflow of r2",
         {make_body(1, {-1e154, 0, 0}, {0, 0, 0}, true),
          make_body(1, {1e154, 0, 0}, {0, 0, 0}, true)},
         1,
         3,
         overflow},
        // The second body's depth z2 overflows while x2 and y2 stay finite:
        // the point lands on 0, 0 unless the depth is tested.
        {"overflow of the depth",
         {make_body(1, {6e307, 6e307, 6e307}, {0, 0, 0}, true),
          make_body(1, {6e307, 6e307, 6e307}, {1e8, 1e8, 1e8}, true)},
         1e299,
         2,
         overflow,
         129,
         -127},
        // Face on, the first body's pixel value runs from 2^54 + 100 to
        // 2^54 + 500, whose low 32 bits (what to_pixel keeps) lie on the
        // screen: one unit in the last place of its world point moves it by
        // 4 pixels, so that any rounding of the projection shows.
        {"the first's pixel wrapped from 2^54 onto the screen",
         {make_body(1e-20, {(0x1p54 - 300) * 5e8, 0, 0}, {1e8, 0, 0}, true),
          make_body(1e-20, {0, 0, 0}, {0, 0, 0}, true)},
         100,
         20,
         "",
         0,
         0},
        // dt is the smallest double, whose half rounds to 0: the kick's
        // ((a/2) dt) dt, from a pull of 4.5e304, is then all that lifts
        // v dt, half the smallest double, off a tie.
        {"a dt whose half is no double",
         {make_body(1, {0, 0, 0}, {0.5, 0, 0}, true),
          make_body(1.7e308, {5e-4, 0, 0}, {0, 0, 0}, true)},
         5e-324,
         3,
         ""},
        // The same in both coordinates through the turn about OZ (its
        // roundings show only where it is made: oz 30).
        {"the first's pixel wrapped onto the screen through the turn about OZ",
         {wrapped_through_turn_c(), make_body(1e-20, {0, 0, 0}, {0, 0, 0}, true)},
         100,
         20,
         "",
         0,
         0},
    };
    for (const EdgeCase& t : two_bodies)
        for (std::int32_t oz : {0, 30}) {
            SystemState s = with_bodies(t.bodies, t.dt, t.steps);
            s.ox = t.ox;
            s.oy = t.oy;
            s.xs = s.ys = t.view_size;
            s.oz = oz;
            out.push_back({std::string("two bodies, ") + t.name + (oz ? ", turned about OZ" : ""),
                           std::move(s), t.fault});
        }

    // The edge cases again behind quiet bodies far away: behind one, so that
    // they run in a small system's step with its pass over the pixels;
    // behind nine, so that they run in a large system's kernel and the
    // special body comes late; and between ten and ten, where the next
    // body's pass places their pixels.
    const std::size_t edge_cases_end = out.size();
    const auto quiet = [](int i) {
        return make_body(1, {1e13 * (i + 1), 3e12, -2e12}, {0, 0, 0}, true);
    };
    for (const auto& [before, after, where] :
         {std::tuple{9, 0, ", behind nine others"}, std::tuple{10, 10, ", among twenty others"},
          std::tuple{1, 0, ", behind one other"}}) {
        for (std::size_t k = first_edge_case; k < edge_cases_end; ++k) {
            const Scenario& sc = out[k];
            std::vector<TBody> bodies;
            for (int i = 0; i < before; ++i)
                bodies.push_back(quiet(i));
            for (std::int32_t i = 0; i < sc.state.body_count; ++i)
                bodies.push_back(sc.state.bodies[i]);
            for (int i = 0; i < after; ++i)
                bodies.push_back(quiet(before + i));
            SystemState s = with_bodies(bodies, sc.state.dt, sc.state.steps);
            s.xs = sc.state.xs;
            s.ys = sc.state.ys;
            s.ox = sc.state.ox;
            s.oy = sc.state.oy;
            s.oz = sc.state.oz;
            out.push_back({sc.name + where, std::move(s), sc.fault});
        }
    }
    return out;
}

} // namespace vx
