// SPDX-License-Identifier: MIT
// `--set KEY=VALUE`: a field of the system changed after reading it. Keys:
// dt, steps, xs, ys, ox, oy, oz, bodyN.mass, bodyN.pos0.x .. bodyN.vel0.z
// (N from 1), and frame=com. Values are read as the system file reads its
// fields: reals for all but ox, oy and oz, which are integers (decimal, 0x
// hexadecimal or 0 octal, wrapping to 32 bits). A real of dt, xs, ys, a
// mass, a position or a velocity may end in a unit of its quantity
// (text/units.h). A body's mass sets its `active` flag as loading does:
// active exactly when the mass is not zero. frame=com moves the start
// values to the centre-of-mass frame after every other --set.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/body.h"

namespace vx::cli {

// A key or value that cannot be applied; what() says which and why. The
// command line reports it as a usage error.
class OverrideError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field of the system, named by its key.
struct OverrideKey {
    enum Field { dt, steps, xs, ys, ox, oy, oz, mass, pos0, vel0, frame } field;
    std::int32_t body = 0; // from 1, for mass, pos0 and vel0
    int axis = 0;          // 0, 1, 2 for x, y, z of pos0 and vel0
    std::string text;      // the key as written

    bool is_integer() const { return field == ox || field == oy || field == oz; }
};

// Throws OverrideError for a key that names no field; body numbers are
// checked against a system only when applied. `option` starts the messages.
OverrideKey parse_key(const std::string& key, const std::string& option = "--set");

// Sets the field to the value text; throws OverrideError when the text is
// no single field of the key's kind or the body does not exist.
void apply_value(SystemState& s, const OverrideKey& key, const std::string& value,
                 const std::string& option = "--set");

// The value of a real key's text in SI units: a real as the system file
// reads it, or a decimal number and a unit of the key's quantity (the
// exact product rounded once). Throws OverrideError, `where` starting the
// message.
double read_real_value(const OverrideKey& key, const std::string& value, const std::string& where);

// --set texts parsed: the fields in the order given, and frame=com.
struct Overrides {
    std::vector<std::pair<OverrideKey, std::string>> fields;
    bool centre_of_mass = false;
};
Overrides parse_overrides(const std::vector<std::string>& sets);

// Sets the fields in order (frame=com not included).
void apply_fields(SystemState& s, const Overrides& o);

// frame=com, when asked for: sim/frame.h's move_to_centre_of_mass; throws
// OverrideError when the active masses sum to zero.
void apply_frame(SystemState& s, const Overrides& o);

// Applies "KEY=VALUE" texts: the fields in order, then the frame.
void apply_overrides(SystemState& s, const std::vector<std::string>& sets);

// The keys --set takes, bodyN ones with N = body, for suggestions.
std::vector<std::string> key_names(std::int32_t body);

} // namespace vx::cli
