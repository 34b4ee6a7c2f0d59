// SPDX-License-Identifier: MIT
// A dialog without a cancel path: Escape does nothing, and only the OK
// button or the close box ends its modal showing.
#pragma once

#include <QDialog>

class QKeyEvent;

namespace vx {

class Dialog : public QDialog {
public:
    // A dialog named `name` with a caption, a system menu and a close box,
    // and the further window buttons in `buttons`.
    Dialog(QWidget* parent, const char* name, const QString& caption, Qt::WindowFlags buttons = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vx
