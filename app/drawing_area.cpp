// SPDX-License-Identifier: MIT
#include "app/drawing_area.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace vx {

DrawingArea::DrawingArea(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the background, so paintEvent must itself cover the whole exposed
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DrawingArea::set_picture(const QImage& picture)
{
    // QImage shares its pixels until one side is changed, so this copies none; update() only
    // queues a repaint.
    picture_ = picture;
    update();
}

void DrawingArea::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The picture can be smaller than the area after a resize, or null before the first run; the
    // white shows wherever it doesn't reach.
    p.fillRect(event->rect(), Qt::white);
    p.drawImage(0, 0, picture_);
    // Row 0 and column 0 never carry a trail (line ends lie strictly
    // inside), so the shadow line hides nothing of a run.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
}

void DrawingArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    dragging_ = true;
    emit drag_started(event->position().toPoint());
}

void DrawingArea::mouseMoveEvent(QMouseEvent* event)
{
    // Without mouse tracking Qt still sends moves while another button is held; the flag keeps
    // those from counting as a drag.
    if (dragging_)
        emit dragged(event->position().toPoint());
}

void DrawingArea::mouseReleaseEvent(QMouseEvent* event)
{
    // The second press of a double click arrives as mouseDoubleClickEvent and leaves dragging_
    // false, so its release emits no drag_ended.
    if (event->button() != Qt::LeftButton || !dragging_)
        return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    emit drag_ended(event->position().toPoint());
}

void DrawingArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit double_clicked();
}

void DrawingArea::wheelEvent(QWheelEvent* event)
{
    emit wheeled(event->angleDelta().y());
    // An accepted wheel event isn't passed on to the parent widget.
    event->accept();
}

void DrawingArea::contextMenuEvent(QContextMenuEvent* event)
{
    emit menu_asked(event->globalPos());
}

} // namespace vx
