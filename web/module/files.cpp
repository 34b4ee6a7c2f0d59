// SPDX-License-Identifier: MIT
// The module's system, file and number-text functions: what the page needs
// to open, save and edit a system, and the settings flow's rules, which
// the window applies too (sim/system_edits.h, io/settings_entries.h).
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include <emscripten.h>

#include "cli/overrides.h"
#include "io/settings_entries.h"
#include "io/system_file.h"
#include "sim/system_edits.h"
#include "text/chars.h"
#include "text/number_text.h"
#include "vexorbia_version.h"
#include "web/module/session.h"

namespace vx::web {

namespace {
SystemState the_state;
std::string given;
std::string error;
} // namespace

SystemState& state() { return the_state; }

const char* give(std::string text)
{
    given = std::move(text);
    return given.c_str();
}
std::size_t given_size() { return given.size(); }

void fail(const std::string& message) { error = message + "."; }
const char* last_error() { return error.c_str(); }

namespace {

TBody* body(std::int32_t i)
{
    SystemState& s = the_state;
    return i >= 0 && i < s.body_count ? &s.bodies[i] : nullptr;
}

} // namespace

} // namespace vx::web

using namespace vx;
using namespace vx::web;

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* vx_last_error() { return last_error(); }
EMSCRIPTEN_KEEPALIVE const char* vx_version() { return program_version; }
EMSCRIPTEN_KEEPALIVE std::size_t vx_given_size() { return given_size(); }

// The built-in system, as the window starts with.
EMSCRIPTEN_KEEPALIVE void vx_set_defaults() { set_defaults(state()); }

// Replaces the system by the file text (len bytes at text) when the whole
// text parses; `name` names it in the message otherwise.
EMSCRIPTEN_KEEPALIVE int vx_load(const char* text, std::size_t len, const char* name)
{
    return guarded([&] {
        SystemState s = parse_system_file(std::string_view(text, len), name);
        state() = std::move(s);
    });
}

// The system file text of the system as it stands (Save).
EMSCRIPTEN_KEEPALIVE const char* vx_file_text() { return give(system_file_text(state())); }

// One field set as `--set KEY=VALUE` sets it.
EMSCRIPTEN_KEEPALIVE int vx_set(const char* key, const char* value)
{
    return guarded([&] { cli::apply_value(state(), cli::parse_key(key, "set"), value, "set"); });
}

// The eight settings and the body count.
EMSCRIPTEN_KEEPALIVE std::int32_t vx_body_count() { return state().body_count; }
EMSCRIPTEN_KEEPALIVE double vx_dt() { return state().dt; }
EMSCRIPTEN_KEEPALIVE double vx_steps() { return state().steps; }
EMSCRIPTEN_KEEPALIVE double vx_xs() { return state().xs; }
EMSCRIPTEN_KEEPALIVE double vx_ys() { return state().ys; }
EMSCRIPTEN_KEEPALIVE std::int32_t vx_angle(int axis)
{
    const SystemState& s = state();
    return axis == 0 ? s.ox : axis == 1 ? s.oy : s.oz;
}

// The five view edits store their value at every change of their text.
EMSCRIPTEN_KEEPALIVE void vx_set_xs(double v) { state().xs = v; }
EMSCRIPTEN_KEEPALIVE void vx_set_ys(double v) { state().ys = v; }
EMSCRIPTEN_KEEPALIVE void vx_set_angle(int axis, const char* text)
{
    SystemState& s = state();
    const std::int32_t v = text_to_int(text);
    (axis == 0 ? s.ox : axis == 1 ? s.oy : s.oz) = v;
}

// The number texts of the window.
EMSCRIPTEN_KEEPALIVE const char* vx_format_number(double v, const char* format)
{
    return give(format_number(v, format, 100));
}
EMSCRIPTEN_KEEPALIVE const char* vx_float_to_text(double v) { return give(float_to_text(v)); }
EMSCRIPTEN_KEEPALIVE const char* vx_int_to_text(std::int32_t v) { return give(int_to_text(v)); }
EMSCRIPTEN_KEEPALIVE double vx_text_to_float(const char* text) { return text_to_float(text); }
EMSCRIPTEN_KEEPALIVE std::int32_t vx_text_to_int(const char* text) { return text_to_int(text); }

// The settings dialog read back (dialog_to_settings): the count first,
// strictly, and when it is rejected nothing at all is stored. The reals
// come as the edits read them (a text the program wrote keeps its value).
EMSCRIPTEN_KEEPALIVE int vx_dialog_to_settings(const char* count, double steps, double dt,
                                               double xs, double ys, const char* ox, const char* oy,
                                               const char* oz)
{
    return guarded([&] { store_settings(state(), {count, steps, dt, xs, ys, ox, oy, oz}); });
}

namespace {
NoRoomForBodies no_room{0, 0};
} // namespace

// The settings flow's new array for the count just read, keeping the first
// bodies that fit: 1, or 0 for a count below 1 (the flow ends, no table);
// -2 when the memory cannot be had (the old bodies and count stay; the
// page words the message from vx_no_room), -1 for any other failure.
EMSCRIPTEN_KEEPALIVE int vx_resize_bodies(std::int32_t old_count)
{
    int result = -1;
    guarded([&] {
        try {
            result = resize_bodies(state(), old_count) ? 1 : 0;
        } catch (const NoRoomForBodies& e) {
            no_room = e;
            result = -2;
        }
    });
    return result;
}

// The last resize that found no room: 0 the count wanted, 1 the count kept.
EMSCRIPTEN_KEEPALIVE std::int32_t vx_no_room(int which)
{
    return which == 0 ? no_room.wanted() : no_room.kept();
}

// A body table cell (bodies_to_grid): row 1 the mass, 2 .. 7 pos0 and vel0.
EMSCRIPTEN_KEEPALIVE double vx_body_field(std::int32_t i, int row)
{
    const TBody* b = body(i);
    return b && row >= 1 && row <= body_quantities ? body_quantity(*b, row) : 0;
}

// A cell read back (grid_to_bodies): a mass that is not a number is the
// invalid operation fault, which ends the reading at its body.
EMSCRIPTEN_KEEPALIVE int vx_set_body_field(std::int32_t i, int row, double value)
{
    return guarded([&] {
        if (TBody* b = body(i); b && row >= 1 && row <= body_quantities)
            set_body_quantity(*b, row, value);
    });
}

} // extern "C"
