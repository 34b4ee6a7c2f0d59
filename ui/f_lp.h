// SPDX-License-Identifier: MIT
// The settings dialog f_lp: body count, time step and number of steps. It
// holds nothing but the texts of its edits; the main window fills them
// before showing it and reads them back afterwards.
//
// Its components:
//   lab1, ed_lp    "Podaj liczbę ciał": the number of bodies
//   Label2, ed_dt  "Krok czasowy": the time step in s
//   Label1, ed_tk  "Ilość kroków": the number of steps (a real)
//   btn_ok         closes the dialog
#pragma once

#include "ui/dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class Tf_lp : public Dialog {
    Q_OBJECT

public:
    explicit Tf_lp(QWidget* parent);

    QLineEdit& body_count_edit() const { return *ed_lp; }
    QLineEdit& steps_edit() const { return *ed_tk; }
    QLineEdit& time_step_edit() const { return *ed_dt; }

private:
    void btn_okClick();

    QLabel* lab1;
    QLineEdit* ed_lp;
    QPushButton* btn_ok;
    QLabel* Label1;
    QLineEdit* ed_tk;
    QLabel* Label2;
    QLineEdit* ed_dt;
};

} // namespace vx
