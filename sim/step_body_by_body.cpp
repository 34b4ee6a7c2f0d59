// SPDX-License-Identifier: MIT
#include "sim/step_body_by_body.h"

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/physics_formulas.h"

namespace vx {

// Both functions walk the bodies in index order and update each one in place, so a later body's
// pull is computed from the already moved positions of earlier ones; reordering the loop would
// change the results.
void plain_step(SystemState& s, StepHook& hook)
{
    TBody* const bodies = s.bodies.data();
    const std::int32_t n = s.body_count;
    for (std::int32_t j = 0; j < n; ++j) {
        TBody& b = bodies[j];
        if (!b.active)
            continue;
        fp::Watched f;
        b.acc = {0, 0, 0};
        formulas::sum_pulls(f, b, bodies, n, b.acc);
        formulas::step(f, b, s.dt, b);
        hook.moved(b, j);
    }
}

StepEngine::Outcome step_body_by_body(SystemState& s, std::int32_t from, bool checked,
                                      StepHook& hook, const std::atomic<bool>* stop)
{
    TBody* const bodies = s.bodies.data();
    const std::int32_t n = s.body_count;
    StepEngine::Outcome out;
    for (std::int32_t j = from; j < n; ++j) {
        TBody& b = bodies[j];
        if (!b.active)
            continue;
        // Tested before the body is touched, so a stop never leaves it half moved; stop may be
        // null. Seen at the third active body, it returns {false, 2}, not counting bodies before
        // `from`.
        if (stop && stop->load(std::memory_order_relaxed))
            return {false, out.bodies_moved};
        if (checked) {
            compute_acceleration_checked(b, bodies, n);
            advance_checked(b, s.dt);
        } else {
            compute_acceleration(b, bodies, n);
            advance(b, s.dt);
        }
        hook.moved(b, j);
        ++out.bodies_moved;
    }
    return out;
}

} // namespace vx
