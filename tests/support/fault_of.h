// SPDX-License-Identifier: MIT
// The message of the floating-point fault that f raises, or "none".
#pragma once

#include <string>
#include <utility>

#include "sim/fp.h"
#include "tests/support/message_of.h"

namespace vx {

template <class F>
std::string fault_of(F&& f)
{
    return message_of<FloatingPointError>(std::forward<F>(f), "none");
}

} // namespace vx
