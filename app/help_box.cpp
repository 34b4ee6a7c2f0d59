// SPDX-License-Identifier: MIT
#include "app/help_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "vexorbia_version.h"

namespace vx {

namespace {

// Entries become table rows in list order, the name in bold; an empty list gives a table without
// rows, not an empty string.
QString rows(const QList<QPair<QString, QString>>& entries)
{
    QString html;
    // Both texts are escaped because they land in markup, where a key named "<" could begin a tag.
    // The two-argument arg() fills both places in one pass, so a "%2" inside a name stays as it
    // is.
    for (const auto& [name, meaning] : entries)
        html += QStringLiteral("<tr><td><b>%1</b>&nbsp;&nbsp;</td><td>%2</td></tr>")
                    .arg(name.toHtmlEscaped(), meaning.toHtmlEscaped());
    return QStringLiteral("<table>") + html + QStringLiteral("</table>");
}

} // namespace

// The label, the buttons and the layout are children of the box, so Qt deletes them with it. The
// texts go through tr() once, here: a language chosen later shows only in a box made after that.
HelpBox::HelpBox(QWidget* parent, const QList<QPair<QString, QString>>& keys) : QDialog(parent)
{
    setObjectName(QStringLiteral("help"));
    setWindowTitle(tr("Vexorbia – pomoc"));

    const QList<QPair<QString, QString>> fields{
        {tr("Podaj liczbę ciał"), tr("liczba ciał układu")},
        {tr("Krok czasowy"), tr("czas jednego kroku ruchu, w sekundach (s)")},
        {tr("Ilość kroków"), tr("liczba kroków; ruch trwa krok czasowy razy ilość kroków sekund")},
        {tr("masa"), tr("masa ciała, w kilogramach (kg); ciało o masie 0 nie bierze udziału")},
        {tr("x, y, z"), tr("początkowe położenie ciała, w metrach (m)")},
        {tr("Vx, Vy, Vz"), tr("początkowa prędkość ciała, w metrach na sekundę (m/s)")},
        {tr("obszar obserwacji"), tr("szerokość obszaru widocznego na rysunku, w metrach (m)")},
        {tr("oddalenie"), tr("odległość obserwatora od układu, w metrach (m)")},
        {tr("rot OX, rot OY, rot OZ"),
         tr("obrót widoku wokół osi X, potem Y, potem Z, w stopniach (całkowitych)")},
    };

    const QList<QPair<QString, QString>> mouse{
        {tr("przeciągnięcie po rysunku"),
         tr("obraca widok o całe stopnie: w poziomie wokół pionowej osi ekranu (rot OY), "
            "w pionie wokół poziomej (rot OX)")},
        {tr("kółko myszy"), tr("przybliża lub oddala: obszar obserwacji i oddalenie razem")},
        {tr("dwuklik na rysunku"), tr("przywraca widok, z którym zrobiono ruch")},
        {tr("prawy przycisk na rysunku"),
         tr("menu: zapis obrazu jako PNG lub śladów jako SVG, kopia obrazu, każde ciało w "
            "swoim kolorze, widok z ruchu")},
        {tr("plik .ssf upuszczony na okno"), tr("wczytuje system, jak Wczytaj System")},
        {tr("Enter w tabeli ciał"), tr("zapisuje komórkę i przechodzi do następnego wiersza")},
    };

    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("help_text"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    // Each arg() acts on the literal just before it, and the tables are joined on afterwards, so a
    // percent sign in a table is not taken for a place to fill.
    text->setText(QStringLiteral("<p><b>Vexorbia v. %1 [5.XI.2k]</b><br>%2</p>")
                      .arg(QLatin1String(program_version),
                           tr("symulacja ruchu ciał pod wpływem grawitacji")) +
                  QStringLiteral("<p>%1</p>").arg(tr("Pola:")) + rows(fields) +
                  QStringLiteral("<p>%1</p>").arg(tr("Klawisze:")) + rows(keys) +
                  QStringLiteral("<p>%1</p>").arg(tr("Mysz i pliki:")) + rows(mouse));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("help_close"));
    // The Close button has the reject role, so pressing it emits rejected(), not accepted(). No
    // delete-on-close attribute is set here, so closing hides the box.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

    auto* column = new QVBoxLayout(this);
    column->addWidget(text);
    column->addWidget(buttons);
    // A wrapping label can shrink to a narrow, very tall column; this keeps its lines readable.
    setMinimumWidth(520);
}

} // namespace vx
