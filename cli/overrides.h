// `--set KEY=VALUE`: a field of the system changed after reading it. Keys:
// dt, steps, xs, ys, ox, oy, oz, bodyN.mass, bodyN.pos0.x .. bodyN.vel0.z
// (N from 1). Values are read as the system file reads its fields: reals
// for all but ox, oy and oz, which are integers (decimal, 0x hexadecimal or
// 0 octal, wrapping to 32 bits). A body's mass sets its `active` flag as
// loading does: active exactly when the mass is not zero.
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
    enum Field { dt, steps, xs, ys, ox, oy, oz, mass, pos0, vel0 } field;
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

// Applies "KEY=VALUE" texts in order.
void apply_overrides(SystemState& s, const std::vector<std::string>& sets);

} // namespace vx::cli
