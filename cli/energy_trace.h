// The energy over time of a run (`run --energy-trace`): kinetic, potential
// and total energy, momentum and angular momentum of the active bodies in
// plain double, sampled at the trace's steps, as CSV and kept for the plot.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/output_file.h"
#include "sim/body.h"

namespace vx {

// One sample. drift is (total - total at step 0) / |total at step 0| (the
// plain difference when that is 0), signed; momentum_drift is |P - P at
// step 0| / (sum of |m v| at step 0) (the plain length when that is 0).
struct EnergySample {
    std::uint64_t step = 0;
    double time = 0; // s, step * dt
    double kinetic = 0, potential = 0, total = 0, drift = 0;
    double px = 0, py = 0, pz = 0, momentum_drift = 0;
    double lx = 0, ly = 0, lz = 0;
};

// The figures of s's active bodies (initial: from pos0 and vel0) without
// the drifts: kinetic = sum of m v^2 / 2 and potential = -G m_i m_j / r
// over the pairs at a distance, summed in index order; total = kinetic +
// potential; P = sum of m v, L = sum of m (r x v), about the origin.
EnergySample energy_figures(const SystemState& s, bool initial);

// The CSV header: step,time_s,kinetic_J,potential_J,total_J,drift,
// px_kg_m_s,py_kg_m_s,pz_kg_m_s,momentum_drift,Lx_kg_m2_s,Ly_kg_m2_s,Lz_kg_m2_s
extern const char* const energy_trace_header;

// Samples at step 0, then after every K-th step and after the last one, as
// Trace does; each sample is a pass over every pair of bodies.
class EnergyTrace {
public:
    // Writes into `out` when given (kept open while this lives); every
    // as trace_spacing() takes it.
    EnergyTrace(OutputFile* out, const SystemState& s, std::uint64_t every);

    void after_step(std::uint64_t step);
    // The last sample if it is not taken yet; puts the file in place
    // (throws FileError).
    void finish();
    const std::vector<EnergySample>& samples() const { return samples_; }

private:
    void sample(std::uint64_t step, bool initial);

    OutputFile* out_;
    const SystemState& s_;
    std::uint64_t every_;
    std::uint64_t last_step_ = 0;
    bool pending_ = false; // steps ran since the last sample
    std::vector<EnergySample> samples_;
    EnergySample first_;
};

} // namespace vx
