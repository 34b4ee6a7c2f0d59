// SPDX-License-Identifier: MIT
// The text of a fault as the window shows it, in the window's language
// (Polish, or English through the installed translation). The messages
// that the program has always shown stay as they are in both languages:
// the conversion error of the body count ("'abc' is not a valid integer
// value") and the three floating-point faults. The others come from the
// core and the files in English and are said again here: the frame of a
// file's fault ("<path>: cannot open: ..."), the system's error texts of
// the common errors, a system file's parse errors, the refused runs, the
// lack of memory. A text this does not know stays as it is, and a system
// error text that it does not know is marked as the system's.
#pragma once

#include <exception>

#include <QCoreApplication>
#include <QString>

namespace vx {

class Messages {
    Q_DECLARE_TR_FUNCTIONS(vx::Messages)

public:
    // The message of the fault, without the full stop of the error box.
    static QString of(std::exception_ptr error);
};

} // namespace vx
