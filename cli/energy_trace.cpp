#include "cli/energy_trace.h"

#include <cmath>
#include <cstdio>

#include "cli/trace.h"
#include "sim/physics.h"

namespace vx {

const char* const energy_trace_header =
    "step,time_s,kinetic_J,potential_J,total_J,drift,px_kg_m_s,py_kg_m_s,pz_kg_m_s,"
    "momentum_drift,Lx_kg_m2_s,Ly_kg_m2_s,Lz_kg_m2_s\n";

EnergySample energy_figures(const SystemState& s, bool initial)
{
    const double g = -neg_gravity;
    EnergySample e;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& a = s.bodies[i];
        if (!a.active)
            continue;
        const Vec3& p = initial ? a.pos0 : a.pos;
        const Vec3& v = initial ? a.vel0 : a.vel;
        e.kinetic += 0.5 * a.mass * (v.x * v.x + v.y * v.y + v.z * v.z);
        e.px += a.mass * v.x;
        e.py += a.mass * v.y;
        e.pz += a.mass * v.z;
        e.lx += a.mass * (p.y * v.z - p.z * v.y);
        e.ly += a.mass * (p.z * v.x - p.x * v.z);
        e.lz += a.mass * (p.x * v.y - p.y * v.x);
        for (std::int32_t j = i + 1; j < s.body_count; ++j) {
            const TBody& b = s.bodies[j];
            if (!b.active)
                continue;
            const Vec3& q = initial ? b.pos0 : b.pos;
            const double r2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                              (p.z - q.z) * (p.z - q.z);
            if (r2 > 0)
                e.potential -= g * a.mass * b.mass / std::sqrt(r2);
        }
    }
    e.total = e.kinetic + e.potential;
    return e;
}

namespace {

// Sum of |m v| of the active bodies, the scale of the momentum's drift.
double momentum_scale(const SystemState& s)
{
    double scale = 0;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        if (b.active)
            scale += std::abs(b.mass) * std::sqrt(b.vel0.x * b.vel0.x + b.vel0.y * b.vel0.y +
                                                  b.vel0.z * b.vel0.z);
    }
    return scale;
}

} // namespace

EnergyTrace::EnergyTrace(OutputFile* out, const SystemState& s, std::uint64_t every)
    : out_(out), s_(s), every_(trace_spacing(s, every))
{
    if (out_)
        out_->write(energy_trace_header);
    first_.momentum_drift = momentum_scale(s); // the scale, until the first sample
    sample(0, true);
}

void EnergyTrace::sample(std::uint64_t step, bool initial)
{
    EnergySample e = energy_figures(s_, initial);
    e.step = step;
    e.time = static_cast<double>(step) * s_.dt;
    if (initial) {
        const double scale = first_.momentum_drift;
        first_ = e;
        first_.momentum_drift = scale;
    }
    const double de = e.total - first_.total;
    e.drift = first_.total != 0 ? de / std::abs(first_.total) : de;
    const double dp = std::sqrt((e.px - first_.px) * (e.px - first_.px) +
                                (e.py - first_.py) * (e.py - first_.py) +
                                (e.pz - first_.pz) * (e.pz - first_.pz));
    e.momentum_drift = first_.momentum_drift != 0 ? dp / first_.momentum_drift : dp;
    samples_.push_back(e);
    pending_ = false;
    if (!out_)
        return;
    char buf[512];
    const int n = std::snprintf(
        buf, sizeof buf,
        "%llu,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n",
        static_cast<unsigned long long>(step), e.time, e.kinetic, e.potential, e.total, e.drift,
        e.px, e.py, e.pz, e.momentum_drift, e.lx, e.ly, e.lz);
    out_->write({buf, static_cast<std::size_t>(n)});
}

void EnergyTrace::after_step(std::uint64_t step)
{
    if (step % every_ == 0)
        sample(step, false);
    else
        pending_ = true;
    last_step_ = step;
}

void EnergyTrace::finish()
{
    if (pending_)
        sample(last_step_, false);
    pending_ = false;
    if (out_)
        out_->commit();
}

} // namespace vx
