// SPDX-License-Identifier: MIT
#include "cli/energy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include <unistd.h>

#include "cli/outputs.h"
#include "sim/energy_samples.h"
#include "sim/physics.h"

namespace vx::cli {

namespace {

// The pass's share done on a terminal once it has taken a second, as the
// run shows its own; the line goes when the pass ends.
class PassProgress {
public:
    // A null label, or a standard error that is not a terminal, makes at() do nothing, so
    // redirected output gets no control codes.
    PassProgress(const char* label, std::int32_t n)
        : label_(label), n_(n), tty_(label && ::isatty(STDERR_FILENO))
    {}
    ~PassProgress()
    {
        if (dirty_)
            std::fputs("\r\033[K", stderr);
    }

    // Body i's pairs are next.
    void at(std::int32_t i, std::chrono::steady_clock::time_point began)
    {
        if (!tty_)
            return;
        const auto now = std::chrono::steady_clock::now();
        // Silent for the first second, then at most ten redraws a second.
        if (now - began < std::chrono::seconds(1) || now - shown_ < std::chrono::milliseconds(100))
            return;
        shown_ = now;
        // Pairs (i, j > i) are done for every body before i.
        const double n = n_, done = i * (n - (i + 1) / 2.0), all = n * (n - 1) / 2;
        // With n = 4 and i = 2, done is 2 * (4 - 1.5) = 5 of 6 pairs: 3 from body 0 and 2 from
        // body 1. A single body has no pairs and counts as finished. Inactive bodies are counted
        // as well, so the share is an estimate.
        const double f = all > 0 ? done / all : 1;
        const double spent = std::chrono::duration<double>(now - began).count();
        std::fprintf(stderr, "\r%s: %5.1f%% of the pairs", label_, 100 * f);
        // At f = 0.25 after 3 s the rest is 3 * 0.75 / 0.25 = 9 s; f is 0 at the first body, where
        // there is no rate yet.
        if (f > 0)
            std::fprintf(stderr, ", about %.0f s left", spent * (1 - f) / f);
        // Clears what a longer earlier line left to the right.
        std::fputs("\033[K", stderr);
        std::fflush(stderr);
        dirty_ = true;
    }

private:
    const char* label_;
    std::int32_t n_;
    bool tty_;
    bool dirty_ = false;
    std::chrono::steady_clock::time_point shown_{};
};

} // namespace

Invariants invariants(const SystemState& s, bool initial, const std::atomic<bool>* stop,
                      const char* progress)
{
    using clock = std::chrono::steady_clock;
    const clock::time_point began = clock::now();
    PassProgress shown(progress, s.body_count);
    // A stop ends the pass only once it has taken a moment, so that a small
    // system's report stays whole after Ctrl-C while a large one's ends at once.
    const auto cut_short = [&] {
        // Relaxed order is enough, as the flag's value is all that is read here and no other data
        // hangs on it.
        return stop && stop->load(std::memory_order_relaxed) &&
               clock::now() - began > std::chrono::milliseconds(100);
    };
    const double g = -neg_gravity;
    Invariants r;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& a = s.bodies[i];
        if (!a.active)
            continue;
        // Appended in ascending order, which the set_difference in switched_off and the binary
        // search in the JSON report need.
        r.active.push_back(i + 1);
        const Vec3& p = initial ? a.pos0 : a.pos;
        const Vec3& v = initial ? a.vel0 : a.vel;
        r.energy += 0.5 * a.mass * (v.x * v.x + v.y * v.y + v.z * v.z);
        r.px += a.mass * v.x;
        r.py += a.mass * v.y;
        r.pz += a.mass * v.z;
        r.mass += a.mass;
        r.momentum_scale += std::abs(a.mass) * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        shown.at(i, began);
        // After a stop only the pair loops are skipped: the outer loop runs on, so momentum, mass
        // and the active list are complete. The kinetic terms still added leave the NaN a NaN. A
        // stop that comes during the last active body's pairs is not seen, and the energy is then
        // whole.
        if (r.energy_known && cut_short()) {
            r.energy_known = false;
            r.energy = std::numeric_limits<double>::quiet_NaN();
        }
        // Starting at i + 1 takes each pair once.
        for (std::int32_t j = i + 1; r.energy_known && j < s.body_count; ++j) {
            const TBody& b = s.bodies[j];
            if (!b.active)
                continue;
            r.energy -= pair_potential(g, a, p, b, initial ? b.pos0 : b.pos);
        }
    }
    return r;
}

double energy_drift(const Invariants& a, const Invariants& b)
{
    // The NaN reaches the JSON report as null; print_totals tests the flags itself and prints
    // words instead.
    if (!a.energy_known || !b.energy_known)
        return std::numeric_limits<double>::quiet_NaN();
    // From -2 J to -2.002 J is 0.002 / 2 = 1e-3; the absolute value of the start keeps a negative
    // total energy from turning the sign.
    return a.energy != 0 ? std::abs(b.energy - a.energy) / std::abs(a.energy)
                         : std::abs(b.energy - a.energy);
}

double momentum_drift(const Invariants& a, const Invariants& b)
{
    // The scale is the sum of |m v| and not |P|, which can cancel: two 1 kg bodies at +3 and -3
    // m/s have P = 0 but a scale of 6, so a change of 0.006 kg m/s reads as 1e-3.
    const double dp = std::sqrt((b.px - a.px) * (b.px - a.px) + (b.py - a.py) * (b.py - a.py) +
                                (b.pz - a.pz) * (b.pz - a.pz));
    return a.momentum_scale != 0 ? dp / a.momentum_scale : dp;
}

std::vector<std::int32_t> switched_off(const Invariants& start, const Invariants& end)
{
    std::vector<std::int32_t> off;
    // Start {1, 2, 3} and end {1, 3} give {2}. Both lists must be sorted, as invariants() leaves
    // them.
    std::set_difference(start.active.begin(), start.active.end(), end.active.begin(),
                        end.active.end(), std::back_inserter(off));
    return off;
}

namespace {

void print_centre_velocity(std::ostream& out, const char* when, const Invariants& t)
{
    // With no active body, or masses that cancel, the quotient would not be finite.
    if (t.mass == 0) {
        cli::print_to(out, "centre of mass velocity %s none (total mass 0)\n", when);
        return;
    }
    cli::print_to(out, "centre of mass velocity %s %.17g %.17g %.17g m/s\n", when, t.px / t.mass,
                  t.py / t.mass, t.pz / t.mass);
}

// The figures of the start and the end and their drifts.
void print_totals(const Invariants& a, const Invariants& b, std::ostream& out)
{
    for (const auto& [when, t] : {std::pair{"start", &a}, {"end", &b}}) {
        if (t->energy_known)
            cli::print_to(out, "energy %s %.17g J\n", when, t->energy);
        else
            cli::print_to(out, "energy %s not computed (stopped)\n", when);
    }
    if (a.energy_known && b.energy_known)
        cli::print_to(out, "energy drift %.3e\n", energy_drift(a, b));
    else
        out << "energy drift not computed (stopped)\n";
    cli::print_to(out, "momentum start %.17g %.17g %.17g kg m/s\n", a.px, a.py, a.pz);
    cli::print_to(out, "momentum end %.17g %.17g %.17g kg m/s\n", b.px, b.py, b.pz);
    cli::print_to(out, "momentum drift %.3e\n", momentum_drift(a, b));
    print_centre_velocity(out, "start", a);
    print_centre_velocity(out, "end", b);
}

} // namespace

void print_energy(const Invariants& a, const Invariants* end, std::ostream& out,
                  std::ostream& warnings)
{
    if (!end) {
        constexpr const char* none = "not computed (no step ran)";
        // The start's pass can be cut short too, so its energy may be missing even when no step
        // ran.
        if (a.energy_known)
            cli::print_to(out, "energy start %.17g J\n", a.energy);
        else
            cli::print_to(out, "energy start not computed (stopped)\n");
        cli::print_to(out, "energy end %s\nenergy drift %s\n", none, none);
        cli::print_to(out, "momentum start %.17g %.17g %.17g kg m/s\n", a.px, a.py, a.pz);
        cli::print_to(out, "momentum end %s\nmomentum drift %s\n", none, none);
        print_centre_velocity(out, "start", a);
        cli::print_to(out, "centre of mass velocity end %s\n", none);
    } else {
        print_totals(a, *end, out);
    }
    out << "energy: kinetic m v^2 / 2 plus potential -G m m' / r of each pair, over the active "
           "bodies, in plain double; drift |E end - E start| / |E start|\n"
           "momentum: sum of m v over the active bodies; drift |P end - P start| / "
           "(sum of |m v| at the start)\n";
    if (!end)
        return;
    const std::vector<std::int32_t> off = switched_off(a, *end);
    if (!off.empty()) {
        std::string bodies;
        // The separator goes before each number but the first: 2 and 5 become "2, 5".
        for (std::int32_t n : off)
            bodies += (bodies.empty() ? "" : ", ") + std::to_string(n);
        warnings << "vexorbia-cli: warning: the light-speed test switched off "
                 << (off.size() == 1 ? "body " : "bodies ") << bodies
                 << " during the run; the end totals leave " << (off.size() == 1 ? "it" : "them")
                 << " out, so the drifts do not measure the integration\n";
    }
}

} // namespace vx::cli
