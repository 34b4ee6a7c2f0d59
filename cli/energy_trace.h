// SPDX-License-Identifier: MIT
// The energy over time of a run as CSV (`run --energy-trace`): the samples
// of sim/energy_samples.h, one row each, written through an output file.
#pragma once

#include <cstdint>
#include <vector>

#include "io/output_file.h"
#include "sim/energy_samples.h"

namespace vx {

// The CSV header: step,time_s,kinetic_J,potential_J,total_J,drift,
// px_kg_m_s,py_kg_m_s,pz_kg_m_s,momentum_drift,Lx_kg_m2_s,Ly_kg_m2_s,Lz_kg_m2_s
extern const char* const energy_trace_header;

class EnergyTrace {
public:
    // Writes into `out` when given (kept open while this lives); every
    // as sample_spacing() takes it.
    EnergyTrace(OutputFile* out, const SystemState& s, std::uint64_t every);

    void after_step(std::uint64_t step);
    // The last sample if it is not taken yet; puts the file in place
    // (throws FileError).
    void finish();
    const std::vector<EnergySample>& samples() const { return samples_.samples(); }

private:
    void row(const EnergySample& e);

    OutputFile* out_;
    EnergySamples samples_;
};

} // namespace vx
