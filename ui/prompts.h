// SPDX-License-Identifier: MIT
// The places where the window waits for the user: a modal dialog, a file
// dialog and the error box. The window is given them as one Prompts
// object: the real dialogs in the program (DesktopPrompts), scripted
// answers in the tests, which need no nested modal loop. `guarded` turns
// every exception that leaves an event handler into the error box.
#pragma once

#include <exception>

#include <QString>

class QDialog;
class QFileDialog;

namespace vx {

class Prompts {
public:
    virtual ~Prompts() = default;
    // Shows the dialog modally and returns once it has been closed.
    virtual void show_modal(QDialog& dialog) = 0;
    // Shows a file dialog that the caller has set up; the chosen path, or
    // an empty string when the user cancelled.
    virtual QString choose_file(QFileDialog& dialog) = 0;
    // Shows the error box with its whole text: the message and its full
    // stop.
    virtual void error_box(const QString& text) = 0;
};

// The real dialogs.
class DesktopPrompts : public Prompts {
public:
    void show_modal(QDialog& dialog) override;
    QString choose_file(QFileDialog& dialog) override;
    void error_box(const QString& text) override;
};

// The text that the error box shows for an exception: its message in the
// window's language (ui/messages.h) and ".".
QString error_text(std::exception_ptr error);

// Runs an event handler; an exception that leaves it goes to the error box
// and the program goes on.
template <class Handler>
void guarded(Prompts& prompts, Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        prompts.error_box(error_text(std::current_exception()));
    }
}

} // namespace vx
