// SPDX-License-Identifier: MIT
// Systems the program builds for measuring its own speed: the same system
// on every machine, so that timings can be compared.
#pragma once

#include <cstdint>

#include "sim/body.h"

namespace vx {

// n bodies of two solar masses on a ring of 1e11 m radius, tilted a little,
// moving along it at `speed` m/s; dt 1 s, one step, the default view. Over
// a short run every body stays active and every value finite.
SystemState ring_system(std::int32_t n, double speed = 1e3);

} // namespace vx
