// The main window's transfers between its bodies and the body table.
#include <algorithm>

#include "app/f_main.h"
#include "sim/fp.h"
#include "ui/f_dane.h"

namespace vx {

namespace {

// The quantities of rows 1 to 7, in order.
double* quantity(TBody& b, int row)
{
    double* const fields[Tf_dane::quantity_rows] = {&b.mass,    &b.pos0.x, &b.pos0.y, &b.pos0.z,
                                                   &b.vel0.x, &b.vel0.y, &b.vel0.z};
    return fields[row - 1];
}

} // namespace

void Tf_main::bodies_to_grid()
{
    f_dane->fill(std::max(state.body_count, 0),
                 [this](int i, int row) { return *quantity(state.bodies[i], row); });
}

void Tf_main::grid_to_bodies()
{
    for (std::int32_t i = 0; i < state.body_count; ++i) {
        TBody& b = state.bodies[i];
        b.mass = f_dane->read_cell(i, 1);
        // A signalling comparison: a mass that is not a number is an
        // invalid operation, which ends the reading at this body.
        b.active = !fp::equal(b.mass, 0);
        for (int row = 2; row <= Tf_dane::quantity_rows; ++row)
            *quantity(b, row) = f_dane->read_cell(i, row);
    }
}

} // namespace vx
