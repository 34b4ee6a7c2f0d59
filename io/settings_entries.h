// SPDX-License-Identifier: MIT
// The settings dialog and the view edits read back into a system, as every
// front end does it: the body count strictly and first, then the other
// seven settings. Invariant: a count that is rejected stores nothing.
#pragma once

#include <string_view>

#include "sim/body.h"

namespace vx {

// What the edits hold: the count and the three angles as their texts, the
// four reals as the front end reads its edits (a text the program wrote
// keeps the value it was written for).
struct SettingsEntries {
    std::string_view body_count;
    double steps = 0;
    double dt = 0;
    double xs = 0;
    double ys = 0;
    std::string_view ox, oy, oz;
};

// Stores the entries into s, in the order body_count, steps, dt, xs, ys,
// ox, oy, oz. A count that text_to_count rejects throws its
// ConversionError before anything is stored; angles read as text_to_int
// reads them.
void store_settings(SystemState& s, const SettingsEntries& entries);

} // namespace vx
