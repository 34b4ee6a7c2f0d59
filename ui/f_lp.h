// The settings dialog f_lp: body count, time step and number of steps. It
// holds nothing but the texts of its edits; the main window fills them
// before showing it and reads them back afterwards.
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

    QLabel* lab1;
    QLineEdit* ed_lp;
    QPushButton* btn_ok;
    QLabel* Label1;
    QLineEdit* ed_tk;
    QLabel* Label2;
    QLineEdit* ed_dt;

private:
    void btn_okClick();
};

} // namespace vx
