// SPDX-License-Identifier: MIT
// The help window (F1): what each field of the window means, with its
// unit, the keys of the commands, what the mouse and dropped files do, and
// the program's version. It does not
// hold the window: the user may keep it open beside a run.
//
// Its components:
//   help_text   the version, the fields, the keys, the mouse and files
//   help_close  closes it (Esc too)
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

namespace vx {

class HelpBox : public QDialog {
    Q_OBJECT

public:
    // `keys`: each command's name with its keys, in the order shown.
    HelpBox(QWidget* parent, const QList<QPair<QString, QString>>& keys);
};

} // namespace vx
