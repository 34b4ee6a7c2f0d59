// SPDX-License-Identifier: MIT
// The one form every CSV and JSON real of the program is written in: the
// shortest decimal text that reads back as the same double (std::to_chars),
// "inf", "-inf", "nan", "-nan" for the values that are not finite.
#pragma once

#include <string>
#include <string_view>

namespace vx {

std::string real_text(double v);

// Whether t is a finite real in exactly the form real_text writes.
bool is_real_text(std::string_view t);

} // namespace vx
