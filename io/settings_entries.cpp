// SPDX-License-Identifier: MIT
#include "io/settings_entries.h"

#include "text/number_text.h"

namespace vx {

void store_settings(SystemState& s, const SettingsEntries& entries)
{
    // Keep this first: text_to_count throws before the assignment, so a rejected count leaves s
    // wholly unchanged, not half updated.
    s.body_count = text_to_count(entries.body_count);
    s.steps = entries.steps;
    s.dt = entries.dt;
    s.xs = entries.xs;
    s.ys = entries.ys;
    s.ox = text_to_int(entries.ox);
    s.oy = text_to_int(entries.oy);
    s.oz = text_to_int(entries.oz);
}

} // namespace vx
