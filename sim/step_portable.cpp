// SPDX-License-Identifier: MIT
// The step engine of the portable arithmetic: the formulas of the checked
// transcription body by body on one core (the x87 build's engine is in
// sim/x87/). Every kernel but `plain` is compute_acceleration and
// advance, which compute unchecked and redo a body checked when a value
// came out non-finite, so the bits and faults are the checked way's.
#include "sim/step.h"

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/physics_formulas.h"

namespace vx {

// One core: the portable step has no threaded kernel.
std::int32_t default_step_threads(std::int32_t) { return 1; }

class StepEngine::Impl {
public:
    Impl(SystemState& s, StepKernel kernel) : s_(s), kernel_(kernel) {}

    Outcome step(StepHook& hook, const std::atomic<bool>* stop)
    {
        TBody* const bodies = s_.bodies.data();
        const std::int32_t n = s_.body_count;
        if (kernel_ == StepKernel::plain) {
            for (std::int32_t j = 0; j < n; ++j) {
                TBody& b = bodies[j];
                if (!b.active)
                    continue;
                fp::Watched f;
                b.acc = {0, 0, 0};
                formulas::sum_pulls(f, b, bodies, n, b.acc);
                formulas::step(f, b, s_.dt, b);
                hook.moved(b, j);
            }
            return {};
        }
        Outcome out;
        for (std::int32_t j = 0; j < n; ++j) {
            TBody& b = bodies[j];
            if (!b.active)
                continue;
            if (stop && stop->load(std::memory_order_relaxed))
                return {false, out.bodies_moved};
            if (kernel_ == StepKernel::checked) {
                compute_acceleration_checked(b, bodies, n);
                advance_checked(b, s_.dt);
            } else {
                compute_acceleration(b, bodies, n);
                advance(b, s_.dt);
            }
            hook.moved(b, j);
            ++out.bodies_moved;
        }
        return out;
    }

private:
    SystemState& s_;
    StepKernel kernel_;
};

StepEngine::StepEngine(SystemState& s, StepKernel kernel, std::int32_t)
    : impl_(std::make_unique<Impl>(s, kernel))
{}

StepEngine::~StepEngine() = default;

StepEngine::Outcome StepEngine::step(StepHook& hook, const std::atomic<bool>* stop)
{
    return impl_->step(hook, stop);
}

std::int32_t StepEngine::threads() const { return 1; }

} // namespace vx
