// SPDX-License-Identifier: MIT
// The number texts that the window shows and reads back. Exact and
// independent of the C library's locale; only float_to_text takes a
// decimal separator, which the window gets from the user's regional settings.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/chars.h"

namespace vx {

// A body count text that text_to_count rejects; what() is
// "'<text>' is not a valid integer value", the text whole, a NUL byte in it
// shown as \x00.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// printf-style "%.Ne" of one double (the window uses "%.4e" and "%.3e"):
// "+INF", "-INF", "+NAN", "-NAN" for non-finite values, "0.0000e+00" for
// either zero. capacity bounds the text as the formatting buffer would.
std::string format_number(double value, std::string_view format, int capacity);

// The window's two uses of it: the text of the observation area and the
// distance ("%.3e", in ed_xs and ed_ys) and of a body table cell ("%.4e").
inline std::string view_edit_text(double value) { return format_number(value, "%.3e", 100); }
inline std::string cell_text(double value) { return format_number(value, "%.4e", 100); }

// Shortest general form with at most 15 significant digits ("8640", "0.5",
// "1E-5", "2E30", "INF", "NAN"), written with `separator`, then
// comma_to_point.
std::string float_to_text(double value, char separator = '.');

// Replaces the first ',' by '.'.
std::string comma_to_point(std::string_view text);

// int_to_text (plain decimal) comes with text/chars.h.

// Lenient readings: the longest valid beginning, 0 when there is none.
double text_to_float(std::string_view text);
std::int32_t text_to_int(std::string_view text);

// Strict reading of the body count; throws ConversionError.
std::int32_t text_to_count(std::string_view text);

} // namespace vx
