// SPDX-License-Identifier: MIT
#include "cli/energy_trace.h"

#include <string>

#include "text/real_text.h"

namespace vx {

// The column order must match the list in row(): the step, then twelve reals.
const char* const energy_trace_header =
    "step,time_s,kinetic_J,potential_J,total_J,drift,px_kg_m_s,py_kg_m_s,pz_kg_m_s,"
    "momentum_drift,Lx_kg_m2_s,Ly_kg_m2_s,Lz_kg_m2_s\n";

EnergyTrace::EnergyTrace(OutputFile* out, const SystemState& s, std::uint64_t every)
    : out_(out), samples_(s, every)
{
    if (out_)
        out_->write(energy_trace_header);
    // samples_ must already hold the start's sample here, since back() on an empty vector is
    // undefined.
    row(samples_.samples().back());
}

void EnergyTrace::row(const EnergySample& e)
{
    // Without a file the samples are still gathered for samples() to hand out.
    if (!out_)
        return;
    std::string line = std::to_string(e.step);
    for (double v : {e.time, e.kinetic, e.potential, e.total, e.drift, e.px, e.py, e.pz,
                     e.momentum_drift, e.lx, e.ly, e.lz}) {
        line += ',';
        line += real_text(v);
    }
    line += '\n';
    out_->write(line);
}

void EnergyTrace::after_step(std::uint64_t step)
{
    if (samples_.after_step(step))
        row(samples_.samples().back());
}

void EnergyTrace::finish()
{
    if (samples_.finish())
        row(samples_.samples().back());
    // Committed only after the last row is in; an exception before this skips the commit.
    if (out_)
        out_->commit();
}

} // namespace vx
