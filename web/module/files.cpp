// SPDX-License-Identifier: MIT
// The module's system, file and number-text functions: what the page needs
// to open, save and edit a system, and the settings flow's rules as the
// window applies them (app/settings_flow.cpp), all on the C++ conversions.
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include <emscripten.h>

#include "cli/overrides.h"
#include "io/system_file.h"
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

// The body table's rows 2 .. 7: pos0 x, y, z and vel0 x, y, z.
double& vector_field(TBody& b, int row)
{
    Vec3& v = row <= 4 ? b.pos0 : b.vel0;
    const int axis = (row - 2) % 3;
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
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
    return guarded([&] {
        cli::apply_value(state(), cli::parse_key(key, "set"), value, "set");
    });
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
                                               double xs, double ys, const char* ox,
                                               const char* oy, const char* oz)
{
    return guarded([&] {
        SystemState& s = state();
        s.body_count = text_to_count(count);
        s.steps = steps;
        s.dt = dt;
        s.xs = xs;
        s.ys = ys;
        s.ox = text_to_int(ox);
        s.oy = text_to_int(oy);
        s.oz = text_to_int(oz);
    });
}

// The settings flow's new array for the count just read: the first
// min(count, old_count) records kept whole, the rest cleared; the new array
// is had before the old one goes, so running out of memory keeps the old
// bodies and their count.
EMSCRIPTEN_KEEPALIVE int vx_resize_bodies(std::int32_t old_count)
{
    return guarded([&] {
        SystemState& s = state();
        BodyArray fresh;
        try {
            fresh = alloc_bodies(s.body_count);
        } catch (const OutOfMemoryError&) {
            const std::int32_t wanted = s.body_count;
            s.body_count = old_count;
            const std::int32_t kept = old_count > 0 ? old_count : 0;
            throw std::runtime_error("Out of memory for " + std::to_string(wanted) +
                                     " bodies; the system keeps its " + std::to_string(kept) +
                                     (kept == 1 ? " body" : " bodies"));
        }
        const std::int32_t kept = s.body_count < old_count ? s.body_count : old_count;
        for (std::int32_t i = 0; i < kept; ++i)
            fresh[i] = s.bodies[i];
        free_bodies(s);
        s.bodies = std::move(fresh);
    });
}

// A body table cell (bodies_to_grid): row 1 the mass, 2 .. 7 pos0 and vel0.
EMSCRIPTEN_KEEPALIVE double vx_body_field(std::int32_t i, int row)
{
    TBody* b = body(i);
    if (!b || row < 1 || row > 7)
        return 0;
    return row == 1 ? b->mass : vector_field(*b, row);
}

// A cell read back (grid_to_bodies): a mass sets `active`, by a signalling
// comparison with zero, so that a mass that is not a number is the invalid
// operation fault, raised before anything of that cell is stored.
EMSCRIPTEN_KEEPALIVE int vx_set_body_field(std::int32_t i, int row, double value)
{
    return guarded([&] {
        TBody* b = body(i);
        if (!b || row < 1 || row > 7)
            return;
        if (row > 1) {
            vector_field(*b, row) = value;
            return;
        }
        b->mass = value;
        if (std::isnan(value))
            throw std::runtime_error(invalid_operation_message());
        b->active = value != 0;
    });
}

} // extern "C"
