// SPDX-License-Identifier: MIT
// The set-up that the forms share: a named child widget at fixed pixel
// bounds inside its parent, the labels, edits and OK buttons placed that
// way, and the raised panel along a form's bottom edge.
#pragma once

#include <QLatin1String>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vx {

template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    W* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLabel* place_label(QWidget* parent, const char* name, int x, int y, int w, int h,
                    const QString& text);
// A one-line edit, 21 pixels high.
QLineEdit* place_edit(QWidget* parent, const char* name, int x, int y, int w,
                      const QString& text = QString());
// "OK", 75 x 25, neither default nor cancel: Enter and Escape leave the
// form open.
QPushButton* place_ok_button(QWidget* parent, int x, int y);

// A column without margins or spacing that fills the form.
QVBoxLayout* plain_column(QWidget* form);
// The raised panel "Panel1" of the given height, added at the bottom of
// the form's column.
QFrame* bottom_panel(QWidget* form, QVBoxLayout* column, int height);

} // namespace vx
