// SPDX-License-Identifier: MIT
#include "sim/energy_samples.h"

#include <cmath>

#include "sim/physics.h"

namespace vx {

// Measures the energy and momentum of a run and how far they drift from step 0. The constructor
// fixes the spacing and the momentum scale and takes the first sample from the initial values;
// after_step then samples at multiples of the spacing, and finish adds the last step if it was
// passed over. Later samples are measured against the first one stored.
EnergySample energy_figures(const SystemState& s, bool initial)
{
    const double g = -neg_gravity;
    EnergySample e;
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& a = s.bodies[i];
        // A body that turns inactive during a run drops out of later samples, so its share of the
        // energy and momentum shows up as drift.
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
        // Starting at i + 1 counts each pair once: three active bodies give three terms.
        for (std::int32_t j = i + 1; j < s.body_count; ++j) {
            const TBody& b = s.bodies[j];
            if (!b.active)
                continue;
            e.potential -= pair_potential(g, a, p, b, initial ? b.pos0 : b.pos);
        }
    }
    e.total = e.kinetic + e.potential;
    return e;
}

namespace {

// A rough step count, only to space the samples: infinite for a run that
// is endless by its settings, 0 when no step runs.
double expected_steps(const SystemState& s)
{
    const double total = s.dt * s.steps;
    if (!(total > 0))
        return 0;
    // Flooring a dt between 0 and 1 would divide by 0 below. From 1 up the floor counts: dt = 2.5
    // and steps = 100 give 250 / 2 = 125.
    if (s.dt < 1)
        return std::ceil(s.steps);
    return std::ceil(total / std::floor(s.dt));
}

} // namespace

std::uint64_t sample_spacing(const SystemState& s, std::uint64_t every)
{
    if (every != 0)
        return every;
    // Beyond 2^64 steps the spacing is the largest there is: the samples
    // stay about 10000 for any step count (at most the first and last for
    // an endless run).
    const double k = std::ceil(expected_steps(s) / 10000);
    // 25000 expected steps give K = 3. A NaN fails k >= 1 and gives 1, and the 2^64 test keeps the
    // cast in range.
    return !(k >= 1) ? 1 : k < 0x1p64 ? static_cast<std::uint64_t>(k) : UINT64_MAX;
}

EnergySamples::EnergySamples(const SystemState& s, std::uint64_t every)
    : s_(s), every_(sample_spacing(s, every))
{
    // Summing magnitudes keeps the scale above 0 even when opposite momenta cancel in the total.
    for (std::int32_t i = 0; i < s.body_count; ++i) {
        const TBody& b = s.bodies[i];
        if (b.active)
            scale_ += std::abs(b.mass) *
                      std::sqrt(b.vel0.x * b.vel0.x + b.vel0.y * b.vel0.y + b.vel0.z * b.vel0.z);
    }
    sample(0, true);
}

void EnergySamples::sample(std::uint64_t step, bool initial)
{
    EnergySample e = energy_figures(s_, initial);
    e.step = step;
    e.time = static_cast<double>(step) * s_.dt;
    // The first sample is its own reference. The reference into samples_ must not be used after
    // push_back, which may reallocate.
    const EnergySample& first = samples_.empty() ? e : samples_.front();
    const double de = e.total - first.total;
    // Dividing by the magnitude keeps the sign: from -100 to -99 is +0.01.
    e.drift = first.total != 0 ? de / std::abs(first.total) : de;
    const double dp =
        std::sqrt((e.px - first.px) * (e.px - first.px) + (e.py - first.py) * (e.py - first.py) +
                  (e.pz - first.pz) * (e.pz - first.pz));
    e.momentum_drift = scale_ != 0 ? dp / scale_ : dp;
    samples_.push_back(e);
    pending_ = false;
}

bool EnergySamples::after_step(std::uint64_t step)
{
    last_step_ = step;
    if (step % every_ == 0) {
        sample(step, false);
        return true;
    }
    pending_ = true;
    return false;
}

bool EnergySamples::finish()
{
    // sample clears pending_, so a second call adds nothing.
    if (!pending_)
        return false;
    sample(last_step_, false);
    return true;
}

} // namespace vx
