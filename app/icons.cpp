/*
 * Draws the icons with QPainter on transparent pixmaps. The button icons pass a lambda to
 * draw_icon(), which runs it twice, in colour and in grey; the lambda sends its colours through
 * tone(), so one drawing serves both looks. program_icon() paints by itself, since it needs
 * several sizes and no disabled picture. Nothing is cached, so a call draws anew, and as QPixmap
 * needs it, the application object must exist first.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vx {

namespace {

// A transparent square pixmap of `size` pixels drawn by `draw`, with the
// same drawing in grey for the disabled look.
template <class Draw>
QIcon draw_icon(int size, Draw draw)
{
    QPixmap normal(size, size);
    normal.fill(Qt::transparent);
    {
        // The inner block ends the painter before the finished pixmap is put into the icon.
        QPainter p(&normal);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, false);
    }
    QPixmap disabled(size, size);
    disabled.fill(Qt::transparent);
    {
        QPainter p(&disabled);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, true);
    }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(disabled, QIcon::Disabled);
    return icon;
}

QColor tone(bool grey, const QColor& colour)
{
    if (!grey)
        return colour;
    // Squeezes the brightness 0..255 into 128..213, pale and low in contrast, with lighter colours
    // still the lighter ones: black gives 128, white 128 + 255 / 3 = 213. Alpha is kept.
    const int g = 128 + qGray(colour.rgb()) / 3;
    return QColor(g, g, g, colour.alpha());
}

} // namespace

QIcon tools_icon()
{
    return draw_icon(16, [](QPainter& p, bool grey) {
        // Spanner: a ring with a notch at the top left, a handle down right.
        p.setPen(QPen(tone(grey, QColor(60, 60, 70)), 1));
        p.setBrush(tone(grey, QColor(170, 175, 185)));
        QPainterPath spanner;
        spanner.addEllipse(QPointF(4.5, 4.5), 3.8, 3.8);
        QPainterPath notch;
        notch.addRect(QRectF(2.2, 0, 2.6, 4.5));
        spanner = spanner.subtracted(notch);
        QPainterPath handle;
        handle.moveTo(5.5, 7.5);
        handle.lineTo(7.5, 5.5);
        handle.lineTo(15, 13);
        handle.lineTo(13, 15);
        handle.closeSubpath();
        // United into one path, ring and handle share a single outline, with no line where they
        // meet.
        p.drawPath(spanner.united(handle));
        // Screwdriver: a yellow handle at the bottom left, a shaft up right.
        p.setPen(QPen(tone(grey, QColor(40, 40, 40)), 1.6, Qt::SolidLine, Qt::RoundCap));
        // The shaft starts just outside the grip's edge; its round cap, 0.8 in radius, reaches
        // under the grip, which is therefore painted after it.
        p.drawLine(QPointF(7, 9), QPointF(14, 2));
        p.setPen(QPen(tone(grey, QColor(120, 80, 0)), 1));
        p.setBrush(tone(grey, QColor(240, 190, 20)));
        QPolygonF grip;
        grip << QPointF(1, 13.5) << QPointF(6, 8.5) << QPointF(8.5, 11) << QPointF(3.5, 16);
        p.drawPolygon(grip);
    });
}

QIcon run_icon()
{
    return draw_icon(20, [](QPainter& p, bool grey) {
        p.setPen(Qt::NoPen);
        p.setBrush(tone(grey, Qt::black));
        QPolygonF triangle;
        triangle << QPointF(5, 3) << QPointF(17, 10) << QPointF(5, 17);
        p.drawPolygon(triangle);
    });
}

QIcon open_icon()
{
    return draw_icon(16, [](QPainter& p, bool grey) {
        // Back of the folder with its tab.
        p.setPen(QPen(tone(grey, QColor(120, 90, 0)), 1));
        p.setBrush(tone(grey, QColor(230, 190, 70)));
        QPolygonF back;
        // Corners lie on half pixels so that the antialiased pen, 1 wide, fills whole pixels: a
        // line at 0.5 covers 0 to 1.
        back << QPointF(0.5, 6.5) << QPointF(2.5, 6.5) << QPointF(3.5, 5.5) << QPointF(6.5, 5.5)
             << QPointF(7.5, 6.5) << QPointF(11.5, 6.5) << QPointF(11.5, 14.5)
             << QPointF(0.5, 14.5);
        p.drawPolygon(back);
        // The open front, tilted forwards.
        p.setBrush(tone(grey, QColor(255, 225, 110)));
        QPolygonF front;
        front << QPointF(3, 9.5) << QPointF(15.5, 9.5) << QPointF(12, 14.5)
              << QPointF(0.5, 14.5);
        p.drawPolygon(front);
        // Curved arrow coming out of the folder.
        p.setPen(QPen(tone(grey, QColor(0, 110, 0)), 1.4));
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(6, 5);
        // (8, 0.5) is a control point that bends the curve, not a point on it. The curve ends at
        // (13, 2), inside the arrowhead drawn next.
        arc.quadTo(8, 0.5, 13, 2);
        p.drawPath(arc);
        p.setPen(Qt::NoPen);
        p.setBrush(tone(grey, QColor(0, 110, 0)));
        QPolygonF head;
        head << QPointF(15.5, 3) << QPointF(11.5, 5) << QPointF(12, 0);
        p.drawPolygon(head);
    });
}

QIcon save_icon()
{
    return draw_icon(16, [](QPainter& p, bool grey) {
        // Undoes the antialiasing set by draw_icon(): this picture lies on whole pixels and keeps
        // hard edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        // Body with the cut corner.
        p.setPen(tone(grey, QColor(10, 20, 60)));
        p.setBrush(tone(grey, QColor(40, 60, 140)));
        QPolygon body;
        body << QPoint(1, 1) << QPoint(13, 1) << QPoint(15, 3) << QPoint(15, 15) << QPoint(1, 15);
        p.drawPolygon(body);
        // Label at the top, metal shutter at the bottom.
        p.setPen(Qt::NoPen);
        p.setBrush(tone(grey, Qt::white));
        p.drawRect(3, 2, 9, 6);
        p.setBrush(tone(grey, QColor(190, 195, 205)));
        p.drawRect(4, 10, 8, 5);
        // The slot is painted in the body's colour to look like a hole in the shutter, so the two
        // colours must change together.
        p.setBrush(tone(grey, QColor(40, 60, 140)));
        p.drawRect(9, 11, 2, 3);
    });
}

QIcon program_icon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pix(size, size);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        // Shapes are given on a 64 x 64 grid and scaled: at size 16 the factor is 0.25, so a pen
        // of 2 becomes half a pixel. The divisor must stay 64.0, as integer division would give 0
        // for sizes below 64.
        p.scale(size / 64.0, size / 64.0);
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 8, 8);
        p.setPen(QPen(Qt::black, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(32, 32), 24, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 170, 0));
        p.drawEllipse(QPointF(32, 32), 7, 7);
        p.setBrush(QColor(30, 80, 200));
        // The planet's centre sits on the orbit: (21 / 24)² + (6.5 / 13)² is about 1.02. Changing
        // the ellipse means moving this point too.
        p.drawEllipse(QPointF(53, 25.5), 4.5, 4.5);
        icon.addPixmap(pix);
    }
    return icon;
}

} // namespace vx
