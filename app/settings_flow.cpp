// The settings flow of the main window and the five view edits, which
// store their value at every change of their text.
#include <algorithm>
#include <string>

#include <QLineEdit>

#include "app/f_main.h"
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

// The new array of the settings flow cannot be had: the old bodies and
// their count stay, which keeps the state whole. The message is in the
// window's language.
class NoRoomForBodies : public std::runtime_error {
public:
    NoRoomForBodies(std::int32_t wanted, std::int32_t kept)
        : std::runtime_error(
              (kept == 1
                   ? Tf_main::tr("Brak pamięci dla %1 ciał; układ zachowuje swoje jedyne ciało")
                         .arg(wanted)
                   : Tf_main::tr("Brak pamięci dla %1 ciał; układ zachowuje swoje ciała w "
                                 "liczbie %2")
                         .arg(wanted)
                         .arg(kept))
                  .toStdString())
    {
    }
};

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
    write_real(*ed_xs, format_number(state.xs, "%.3e", 100), state.xs);
    write_real(*ed_ys, format_number(state.ys, "%.3e", 100), state.ys);
    write_int(*ed_ox, state.ox);
    write_int(*ed_oy, state.oy);
    write_int(*ed_oz, state.oz);
}

void Tf_main::dialog_to_settings()
{
    // The count first: when it is rejected nothing at all is stored.
    state.body_count = text_to_count(to_bytes(f_lp->body_count_edit().text()));
    state.steps = read_real(f_lp->steps_edit());
    state.dt = read_real(f_lp->time_step_edit());
    state.xs = read_real(*ed_xs);
    state.ys = read_real(*ed_ys);
    state.ox = read_int(*ed_ox);
    state.oy = read_int(*ed_oy);
    state.oz = read_int(*ed_oz);
}

void Tf_main::edit_settings()
{
    const std::int32_t old_count = state.body_count;
    settings_to_dialog();
    show_dialog(*f_lp);
    dialog_to_settings();
    if (state.body_count < 1)
        return;

    // The new array is made before the old one goes, so that running out
    // of memory leaves the old bodies in place. Nothing touches the bodies
    // while the dialog is shown, so they serve as the copy to keep from.
    BodyArray fresh;
    try {
        fresh = alloc_bodies(state.body_count);
    } catch (const OutOfMemoryError&) {
        const std::int32_t wanted = state.body_count;
        state.body_count = old_count;
        throw NoRoomForBodies(wanted, std::max(old_count, 0));
    }
    const std::int32_t kept = std::min(state.body_count, old_count);
    for (std::int32_t i = 0; i < kept; ++i)
        fresh[i] = state.bodies[i];
    free_bodies(state);
    state.bodies = std::move(fresh);

    bodies_to_grid();
    show_dialog(*f_dane);
    grid_to_bodies();
    start_run();
}

} // namespace vx
