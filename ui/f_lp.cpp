// SPDX-License-Identifier: MIT
#include "ui/f_lp.h"

#include "ui/place.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vx {

Tf_lp::Tf_lp(QWidget* parent)
    : Dialog(parent, "f_lp", tr("Uprzejmie proszę..."), Qt::MSWindowsFixedSizeDialogHint)
{
    setFixedSize(312, 87);
    move(255, 250);

    lab1 = place_label(this, "lab1", 8, 16, 78, 13, tr("Podaj liczbę ciał"));
    ed_lp = place_edit(this, "ed_lp", 96, 8, 129);
    btn_ok = place_ok_button(this, 232, 56);
    Label1 = place_label(this, "Label1", 8, 64, 60, 13, tr("Ilość kroków"));
    ed_tk = place_edit(this, "ed_tk", 96, 56, 129);
    Label2 = place_label(this, "Label2", 8, 40, 66, 13, tr("Krok czasowy"));
    ed_dt = place_edit(this, "ed_dt", 96, 32, 129);

    // Each call puts its second widget right after its first, so the calls must run in chain
    // order. Tab goes from ed_lp to btn_ok, ed_tk and ed_dt, not down the window.
    setTabOrder(ed_lp, btn_ok);
    setTabOrder(btn_ok, ed_tk);
    setTabOrder(ed_tk, ed_dt);

    connect(btn_ok, &QPushButton::clicked, this, &Tf_lp::btn_okClick);
}

// close() ends in QDialog's reject(), as the close box does, so the dialog's result code cannot
// tell the two apart.
void Tf_lp::btn_okClick() { close(); }

} // namespace vx
