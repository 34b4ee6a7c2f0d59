// SPDX-License-Identifier: MIT
// The energy over time of a run: kinetic, potential and total energy,
// momentum and angular momentum of the active bodies in plain double (a
// check beside the exact run, not part of it), sampled at step 0, after
// every K-th step and after the last one.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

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

// G m_a m_b / r of two bodies at p and q, in plain double; 0 where they are
// not apart (r2 not above 0), since there is no pull there either. The one
// pair term of every energy pass.
inline double pair_potential(double g, const TBody& a, const Vec3& p, const TBody& b, const Vec3& q)
{
    const double r2 =
        (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
    return r2 > 0 ? g * a.mass * b.mass / std::sqrt(r2) : 0.0;
}

// The figures of s's active bodies (initial: from pos0 and vel0) without
// the drifts: kinetic = sum of m v^2 / 2 and potential = -G m_i m_j / r
// over the pairs at a distance, summed in index order; total = kinetic +
// potential; P = sum of m v, L = sum of m (r x v), about the origin.
EnergySample energy_figures(const SystemState& s, bool initial);

// The spacing of a run's samples: `every`, or for 0 the K that makes about
// 10000 samples of s's run (the trace's rule).
std::uint64_t sample_spacing(const SystemState& s, std::uint64_t every);

// The samples of one run of s, which must outlive this; each is a pass
// over every pair of bodies.
class EnergySamples {
public:
    // Takes step 0 from pos0 and vel0; every as sample_spacing() takes it.
    EnergySamples(const SystemState& s, std::uint64_t every);
    // After a whole step; true when it took a sample.
    bool after_step(std::uint64_t step);
    // After the run: the last step's sample if it is not taken yet; true
    // when it took one.
    bool finish();
    const std::vector<EnergySample>& samples() const { return samples_; }

private:
    void sample(std::uint64_t step, bool initial);

    const SystemState& s_;
    std::uint64_t every_;
    std::uint64_t last_step_ = 0;
    bool pending_ = false; // steps ran since the last sample
    double scale_ = 0;     // sum of |m v| at step 0
    std::vector<EnergySample> samples_;
};

} // namespace vx
