// SPDX-License-Identifier: MIT
#include "ui/dialog.h"

#include <QKeyEvent>

namespace vx {

Dialog::Dialog(QWidget* parent, const char* name, const QString& caption, Qt::WindowFlags buttons)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | buttons)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler would call reject() on Escape, so the key is consumed before it gets
    // there; other keys, such as Enter for the default button, still go on.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vx
