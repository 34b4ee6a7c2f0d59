#include "app/drawing_area.h"

#include <QPaintEvent>
#include <QPainter>

namespace vx {

DrawingArea::DrawingArea(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DrawingArea::set_picture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void DrawingArea::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::white);
    p.drawImage(0, 0, picture_);
    // Row 0 and column 0 never carry a trail (line ends lie strictly
    // inside), so the shadow line hides nothing of a run.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
}

} // namespace vx
