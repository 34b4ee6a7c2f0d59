// SPDX-License-Identifier: MIT
// The step engine of the portable arithmetic: the formulas of the checked
// transcription body by body on one core (the x87 build's engine is in
// sim/x87/). Every kernel but `plain` is compute_acceleration and
// advance, which compute unchecked and redo a body checked when a value
// came out non-finite, so the bits and faults are the checked way's.
#include "sim/step.h"

#include "sim/step_body_by_body.h"

namespace vx {

// One core: the portable step has no threaded kernel.
std::int32_t default_step_threads(std::int32_t) { return 1; }

class StepEngine::Impl {
public:
    Impl(SystemState& s, StepKernel kernel) : s_(s), kernel_(kernel) {}

    Outcome step(StepHook& hook, const std::atomic<bool>* stop)
    {
        if (kernel_ == StepKernel::plain) {
            plain_step(s_, hook);
            return {};
        }
        return step_body_by_body(s_, 0, kernel_ == StepKernel::checked, hook, stop);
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
