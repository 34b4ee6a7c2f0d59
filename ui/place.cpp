// SPDX-License-Identifier: MIT
#include "ui/place.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

// Builds the widgets that the forms share: labels, edits and the OK button get fixed bounds
// through `place`, while the column and its panel are sized by Qt's layout. Each is created with a
// parent, which owns and deletes it.
QLabel* place_label(QWidget* parent, const char* name, int x, int y, int w, int h,
                    const QString& text)
{
    QLabel* label = place<QLabel>(parent, name, x, y, w, h);
    label->setText(text);
    return label;
}

QLineEdit* place_edit(QWidget* parent, const char* name, int x, int y, int w, const QString& text)
{
    QLineEdit* edit = place<QLineEdit>(parent, name, x, y, w, 21);
    edit->setText(text);
    return edit;
}

QPushButton* place_ok_button(QWidget* parent, int x, int y)
{
    QPushButton* button = place<QPushButton>(parent, "btn_ok", x, y, 75, 25);
    button->setText(QCoreApplication::translate("vx::place", "OK"));
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QVBoxLayout* plain_column(QWidget* form)
{
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QFrame* bottom_panel(QWidget* form, QVBoxLayout* column, int height)
{
    auto* panel = new QFrame(form);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setFixedHeight(height);
    // The column stacks widgets in the order they are added, so the form's content must go in
    // before this call.
    column->addWidget(panel);
    return panel;
}

} // namespace vx
