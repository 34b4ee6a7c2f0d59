// SPDX-License-Identifier: MIT
// The main window's transfers between its bodies and the body table.
#include <algorithm>

#include "app/f_main.h"
#include "sim/system_edits.h"
#include "ui/f_dane.h"

namespace vx {

void Tf_main::bodies_to_grid()
{
    f_dane->fill(std::max(state.body_count, 0),
                 [this](int i, int row) { return body_quantity(state.bodies[i], row); });
}

void Tf_main::grid_to_bodies()
{
    // A mass that is not a number ends the reading at its body.
    for (std::int32_t i = 0; i < state.body_count; ++i)
        for (int row = 1; row <= body_quantities; ++row)
            set_body_quantity(state.bodies[i], row, f_dane->read_cell(i, row));
}

} // namespace vx
