// SPDX-License-Identifier: MIT
#include "cli/summary.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "sim/fp.h"
#include "sim/physics.h"

namespace vx::cli {

// Turns a finished or failed run into a few figures and renders them as text for people or as the
// fields of a row. The run is called through a wrapper that converts its known exceptions into an
// ending; other exceptions pass through. That ending, the invariants from before and after and the
// final state are then combined into one summary, which both renderings read. When a run was
// refused or made no step, the final state is not examined and the drifts are NaN.
RunEnding run_catching(const std::function<RunResult()>& run)
{
    RunEnding end;
    try {
        const RunResult r = run();
        // Set only when run() returns: after a caught fault steps stays 0, and so does the
        // simulated time derived from it.
        end.steps = r.steps;
        end.stopped = r.cancelled;
    } catch (const RunRefused& e) {
        end.fault_code = "refused";
        end.fault = e.what();
    } catch (const FloatingPointError& e) {
        end.fault_code = e.fault() == FpFault::overflow         ? "overflow"
                         : e.fault() == FpFault::divide_by_zero ? "division_by_zero"
                                                                : "invalid";
        end.fault = e.what();
    } catch (const OutOfMemoryError& e) {
        end.fault_code = "out_of_memory";
        end.fault = e.what();
    }
    return end;
}

// Takes the mass-weighted mean velocity of the active bodies first, then for each one subtracts
// its pair energies from its kinetic energy, so the cost grows with the square of the body count.
std::optional<std::vector<std::int32_t>> escaping_bodies(const SystemState& s,
                                                         const std::atomic<bool>* stop)
{
    const double g = -neg_gravity;
    double mass = 0, px = 0, py = 0, pz = 0;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        if (!b.active)
            continue;
        mass += b.mass;
        px += b.mass * b.vel.x;
        py += b.mass * b.vel.y;
        pz += b.mass * b.vel.z;
    }
    std::vector<std::int32_t> out;
    // Without mass there is no centre to measure against, and dividing would give NaN; the answer
    // is an empty list, which counts as known.
    if (mass == 0)
        return out;
    const Vec3 cm{px / mass, py / mass, pz / mass};
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& a = s.bodies[i];
        if (!a.active)
            continue;
        // No value, unlike an empty list, means the pass was cut short; the bodies found so far
        // are dropped.
        if (stop && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        const double vx = a.vel.x - cm.x, vy = a.vel.y - cm.y, vz = a.vel.z - cm.z;
        double e = 0.5 * a.mass * (vx * vx + vy * vy + vz * vz);
        for (std::int32_t j = 0; j < s.body_count; ++j) {
            const TBody& b = s.bodies[j];
            if (j == i || !b.active)
                continue;
            const double dx = a.pos.x - b.pos.x, dy = a.pos.y - b.pos.y, dz = a.pos.z - b.pos.z;
            const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Coincident bodies would divide by zero, so such a pair adds nothing.
            if (r > 0)
                e -= g * a.mass * b.mass / r;
        }
        // Exactly 0 counts as bound, and a NaN energy fails the test as well.
        if (e > 0)
            out.push_back(i + 1);
    }
    return out;
}

RunSummary summarize(const SystemState& s, const Invariants& start, const RunEnding& end)
{
    // Invariants are taken only when the other overload will read them.
    const bool after_known = !end.refused() && !end.no_step;
    return summarize(s, start, after_known ? invariants(s, false) : Invariants{}, end, nullptr);
}

RunSummary summarize(const SystemState& s, const Invariants& start, const Invariants& after,
                     const RunEnding& end, const std::atomic<bool>* stop)
{
    RunSummary r;
    r.steps = end.steps;
    r.time_s = end.steps > 0 ? static_cast<double>(end.steps) * s.dt : 0.0;
    r.active_start = static_cast<std::int32_t>(start.active.size());
    r.fault_code = end.fault_code;
    r.fault = end.fault;
    r.stopped = end.stopped;
    if (end.refused() || end.no_step) {
        // The active flags are the input's: no step could switch one off.
        r.active = r.active_start;
        r.energy_drift = r.momentum_drift = std::numeric_limits<double>::quiet_NaN();
        r.no_step = end.no_step;
        // After a refusal without no_step these stay true, with a NaN drift and an empty list, so
        // print_summary leaves both lines out; with no_step they are false and it prints the
        // reason.
        r.energy_known = r.escaping_known = !end.no_step;
        return r;
    }
    r.active = static_cast<std::int32_t>(after.active.size());
    r.switched_off = switched_off(start, after);
    const std::optional<std::vector<std::int32_t>> escaping = escaping_bodies(s, stop);
    r.escaping_known = escaping.has_value();
    r.escaping = escaping.value_or(std::vector<std::int32_t>{});
    r.energy_known = start.energy_known && after.energy_known;
    r.energy_drift = energy_drift(start, after);
    r.momentum_drift = momentum_drift(start, after);
    return r;
}

namespace {

std::string body_list(const std::vector<std::int32_t>& bodies)
{
    std::string out;
    for (std::int32_t n : bodies) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(n);
    }
    return out;
}

// The simulated time in the largest unit that keeps it above 2.
std::string human_time(double s)
{
    struct Unit {
        double seconds;
        const char* name;
    };
    // Ordered from largest to smallest, because the first match wins: 200000 s is at least 2 x
    // 86400 and gives " (2.315 days)", while 100 s matches none and gives no text.
    static constexpr Unit units[] = {
        {365.25 * 86400, "years"}, {86400, "days"}, {3600, "hours"}, {60, "minutes"}};
    char buf[64];
    for (const Unit& u : units)
        if (std::abs(s) >= 2 * u.seconds) {
            std::snprintf(buf, sizeof buf, " (%.4g %s)", s / u.seconds, u.name);
            return buf;
        }
    return "";
}

} // namespace

void print_summary(const RunSummary& r, std::ostream& out)
{
    char buf[128];
    out << "steps made: " << r.steps << (r.stopped ? " (stopped)" : "") << '\n';
    std::snprintf(buf, sizeof buf, "%.17g", r.time_s);
    out << "simulated time: " << buf << " s" << human_time(r.time_s) << '\n';
    out << "bodies still active: " << r.active << " of " << r.active_start << '\n';
    if (!r.switched_off.empty())
        out << "switched off by the light-speed test: body " << body_list(r.switched_off) << '\n';
    const char* const unknown = r.no_step ? "not computed (no step ran)" : "not computed (stopped)";
    if (!r.escaping_known)
        out << "escaping (unbound): " << unknown << '\n';
    else if (!r.escaping.empty())
        out << "escaping (unbound): body " << body_list(r.escaping) << '\n';
    if (!r.energy_known) {
        out << "energy drift: " << unknown << '\n';
    } else if (!std::isnan(r.energy_drift)) {
        std::snprintf(buf, sizeof buf, "%.3e", r.energy_drift);
        out << "energy drift: " << buf << '\n';
    }
    out << "fault: " << (r.fault.empty() ? "none" : r.fault) << '\n';
}

const std::vector<std::string>& summary_columns()
{
    static const std::vector<std::string> columns = {"steps",        "time_s",        "active",
                                                     "switched_off", "escaping",      "fault",
                                                     "energy_drift", "momentum_drift"};
    return columns;
}

std::vector<std::string> summary_fields(const RunSummary& r)
{
    // The order must match summary_columns(), as nothing ties a value to its column but its
    // position. A stop takes the place of the fault code.
    return {std::to_string(r.steps),           real_text(r.time_s),
            std::to_string(r.active),          std::to_string(r.switched_off.size()),
            std::to_string(r.escaping.size()), r.stopped ? "stopped" : r.fault_code,
            real_text(r.energy_drift),         real_text(r.momentum_drift)};
}

} // namespace vx::cli
