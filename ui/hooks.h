// The places where the window waits for the user: a modal dialog, a file
// dialog and the error box. Each is a replaceable function, so that tests
// can answer in the user's place without a nested modal loop; `guarded`
// turns every exception that leaves an event handler into the error box.
#pragma once

#include <exception>
#include <functional>

#include <QString>

class QDialog;
class QFileDialog;

namespace vx {

// Shows the dialog modally and returns once it has been closed.
extern std::function<void(QDialog&)> show_modal;
// Shows a file dialog that the caller has set up; the chosen path, or an
// empty string when the user cancelled.
extern std::function<QString(QFileDialog&)> choose_file;
// Shows the error box with its whole text: the message and its full stop.
extern std::function<void(const QString&)> error_box;

// The real dialogs behind the three functions.
void exec_dialog(QDialog& dialog);
QString exec_file_dialog(QFileDialog& dialog);
void show_error_box(const QString& text);

// The text that the error box shows for an exception: its message in the
// window's language (ui/messages.h) and ".".
QString error_text(std::exception_ptr error);

// Runs an event handler; an exception that leaves it goes to the error box
// and the program goes on.
template <class Handler>
void guarded(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        error_box(error_text(std::current_exception()));
    }
}

} // namespace vx
