// SPDX-License-Identifier: MIT
// The out-of-memory fault: raised when an array of bodies or of a run's
// pixels cannot be had; what() is the text the user sees.
#pragma once

#include <stdexcept>

namespace vx {

class OutOfMemoryError : public std::runtime_error {
public:
    OutOfMemoryError() : std::runtime_error("Out of memory") {}
};

} // namespace vx
