// SPDX-License-Identifier: MIT
#include "app/program_look.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

static void load_icons() { Q_INIT_RESOURCE(icons); }

namespace vx {

void set_program_look()
{
    load_icons();
    QIcon program_icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        program_icon.addFile(QStringLiteral(":/icons/vexorbia-%1.png").arg(size));
    QApplication::setWindowIcon(program_icon);
    // One with Arial's widths where there is one, else the default family.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Helvetica"), font.family()});
    font.setPointSizeF(7.5);
    QApplication::setFont(font);
}

} // namespace vx
