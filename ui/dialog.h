// A dialog without a cancel path: Escape does nothing, and only the OK
// button or the close box ends its modal showing.
#pragma once

#include <QDialog>

class QKeyEvent;

namespace vx {

class Dialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vx
