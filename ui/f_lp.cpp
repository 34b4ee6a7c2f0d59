#include "ui/f_lp.h"

#include "ui/place.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vx {

Tf_lp::Tf_lp(QWidget* parent)
    : Dialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("f_lp"));
    setWindowTitle(QStringLiteral("Uprzejmie proszę..."));
    setFixedSize(312, 87);
    move(255, 250);

    lab1 = place<QLabel>(this, "lab1", 8, 16, 78, 13);
    lab1->setText(QStringLiteral("Podaj liczbę ciał"));
    ed_lp = place<QLineEdit>(this, "ed_lp", 96, 8, 129, 21);
    btn_ok = place<QPushButton>(this, "btn_ok", 232, 56, 75, 25);
    btn_ok->setText(QStringLiteral("OK"));
    // Neither default nor cancel: Enter and Escape leave the dialog open.
    btn_ok->setAutoDefault(false);
    btn_ok->setDefault(false);
    Label1 = place<QLabel>(this, "Label1", 8, 64, 60, 13);
    Label1->setText(QStringLiteral("Ilość kroków"));
    ed_tk = place<QLineEdit>(this, "ed_tk", 96, 56, 129, 21);
    Label2 = place<QLabel>(this, "Label2", 8, 40, 66, 13);
    Label2->setText(QStringLiteral("Krok czasowy"));
    ed_dt = place<QLineEdit>(this, "ed_dt", 96, 32, 129, 21);

    setTabOrder(ed_lp, btn_ok);
    setTabOrder(btn_ok, ed_tk);
    setTabOrder(ed_tk, ed_dt);

    connect(btn_ok, &QPushButton::clicked, this, &Tf_lp::btn_okClick);
}

void Tf_lp::btn_okClick() { close(); }

} // namespace vx
