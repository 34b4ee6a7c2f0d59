// The message of the floating-point fault that f raises, or "none".
#pragma once

#include <string>

#include "sim/fp.h"

namespace vx {

template <class F>
std::string fault_of(F&& f)
{
    try {
        f();
    } catch (const FloatingPointError& e) {
        return e.what();
    }
    return "none";
}

} // namespace vx
