// SPDX-License-Identifier: MIT
// The two ways of a step that take the bodies one after another through the
// formulas, shared by every engine: the plain transcription (no checks, the
// benchmarks' yardstick) and the body-by-body step (each body's pull and
// move unchecked and redone checked when a value came out non-finite, or
// checked throughout), which the fast ways fall back on. Cost: a body's
// pull is count pair terms; nothing is allocated.
#pragma once

#include <atomic>
#include <cstdint>

#include "sim/body.h"
#include "sim/step.h"

namespace vx {

// Each active body's pull and step with no checks, then the hook.
void plain_step(SystemState& s, StepHook& hook);

// The active bodies from index `from` on, in index order, each checked
// throughout (checked) or redone checked where a value came out
// non-finite; a stop seen before a body ends the step there.
StepEngine::Outcome step_body_by_body(SystemState& s, std::int32_t from, bool checked,
                                      StepHook& hook, const std::atomic<bool>* stop);

} // namespace vx
