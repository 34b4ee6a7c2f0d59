// The main window's transfers between its bodies and the body table.
#include <algorithm>

#include <QTableWidgetItem>

#include "app/f_main.h"
#include "sim/fp.h"
#include "text/number_text.h"
#include "ui/exact_text.h"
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
    const std::int32_t n = std::max(state.body_count, 0);
    f_dane->set_body_count(n);
    for (std::int32_t i = 0; i < n; ++i) {
        f_dane->set_heading(i, to_qstring(int_to_text(i + 1)));
        TBody& b = state.bodies[i];
        for (int row = 1; row <= Tf_dane::quantity_rows; ++row) {
            const double v = *quantity(b, row);
            write_real(f_dane->body_cell(i, row), format_number(v, "%.4e", 100), v);
        }
    }
}

void Tf_main::grid_to_bodies()
{
    for (std::int32_t i = 0; i < state.body_count; ++i) {
        TBody& b = state.bodies[i];
        b.mass = read_real(f_dane->find_body_cell(i, 1));
        // A signalling comparison: a mass that is not a number is an
        // invalid operation, which ends the reading at this body.
        b.active = !fp::equal(b.mass, 0);
        for (int row = 2; row <= Tf_dane::quantity_rows; ++row)
            *quantity(b, row) = read_real(f_dane->find_body_cell(i, row));
    }
}

} // namespace vx
