// SPDX-License-Identifier: MIT
// Number texts in the window's edits. A number that the program writes is
// remembered beside its text: as long as the text stays as written,
// reading it back gives that exact value, not the value of its rounded
// digits. A text that the user changed is read by text_to_float. (The body
// table keeps its numbers the same way, in its own cells.)
#pragma once

#include <string>

#include <QString>

class QLineEdit;

namespace vx {

QString to_qstring(const std::string& text);
// The 8-bit text that the conversions read (UTF-8; every number character
// is ASCII, so anything else simply ends a number).
std::string to_bytes(const QString& text);

// The decimal separator of the user's regional settings for float_to_text;
// "." when the locale's separator is not a single ASCII character.
char decimal_separator();

// Writes text into the edit (firing its change event when the text differs)
// and remembers that it stands for value.
void write_real(QLineEdit& edit, const std::string& text, double value);
double read_real(const QLineEdit& edit);

} // namespace vx
