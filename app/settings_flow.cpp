// SPDX-License-Identifier: MIT
// The settings flow of the main window and the five view edits, which
// store their value at every change of their text.
#include <stdexcept>
#include <string>

#include <QLineEdit>

#include "app/f_main.h"
#include "io/settings_entries.h"
#include "sim/system_edits.h"
#include "text/number_text.h"
#include "ui/exact_text.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"

namespace vx {

namespace {

std::int32_t read_int(const QLineEdit& edit) { return text_to_int(to_bytes(edit.text())); }

void write_int(QLineEdit& edit, std::int32_t value)
{
    edit.setText(to_qstring(int_to_text(value)));
}

// The core's message of a new array that cannot be had, in the window's
// language.
std::runtime_error no_room_message(const NoRoomForBodies& e)
{
    const QString text =
        e.kept() == 1
            ? Tf_main::tr("Brak pamięci dla %1 ciał; układ zachowuje swoje jedyne ciało")
                  .arg(e.wanted())
            : Tf_main::tr("Brak pamięci dla %1 ciał; układ zachowuje swoje ciała w liczbie %2")
                  .arg(e.wanted())
                  .arg(e.kept());
    return std::runtime_error(text.toStdString());
}

} // namespace

void Tf_main::ed_xsChange() { state.xs = read_real(*ed_xs); }
void Tf_main::ed_ysChange() { state.ys = read_real(*ed_ys); }
void Tf_main::ed_oxChange() { state.ox = read_int(*ed_ox); }
void Tf_main::ed_oyChange() { state.oy = read_int(*ed_oy); }
void Tf_main::ed_ozChange() { state.oz = read_int(*ed_oz); }

void Tf_main::settings_to_dialog()
{
    const char separator = decimal_separator();
    write_int(f_lp->body_count_edit(), state.body_count);
    write_real(f_lp->steps_edit(), float_to_text(state.steps, separator), state.steps);
    write_real(f_lp->time_step_edit(), float_to_text(state.dt, separator), state.dt);
    write_real(*ed_xs, view_edit_text(state.xs), state.xs);
    write_real(*ed_ys, view_edit_text(state.ys), state.ys);
    write_int(*ed_ox, state.ox);
    write_int(*ed_oy, state.oy);
    write_int(*ed_oz, state.oz);
}

void Tf_main::dialog_to_settings()
{
    const std::string count = to_bytes(f_lp->body_count_edit().text());
    const std::string ox = to_bytes(ed_ox->text()), oy = to_bytes(ed_oy->text()),
                      oz = to_bytes(ed_oz->text());
    store_settings(state, {count, read_real(f_lp->steps_edit()), read_real(f_lp->time_step_edit()),
                           read_real(*ed_xs), read_real(*ed_ys), ox, oy, oz});
}

void Tf_main::edit_settings()
{
    const std::int32_t old_count = state.body_count;
    settings_to_dialog();
    show_dialog(*f_lp);
    dialog_to_settings();
    // Nothing touches the bodies while the dialog is shown, so they serve as
    // the copy to keep from.
    try {
        if (!resize_bodies(state, old_count))
            return;
    } catch (const NoRoomForBodies& e) {
        throw no_room_message(e);
    }
    bodies_to_grid();
    show_dialog(*f_dane);
    grid_to_bodies();
    start_run();
}

} // namespace vx
