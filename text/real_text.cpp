// SPDX-License-Identifier: MIT
#include "text/real_text.h"

#include <charconv>
#include <cmath>

namespace vx {

// Writes a double in shortest form and recognises that form by parsing and rewriting it: "1.0" is
// refused because it comes back as "1".
std::string real_text(double v)
{
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

bool is_real_text(std::string_view t)
{
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v) &&
           real_text(v) == t;
}

} // namespace vx
