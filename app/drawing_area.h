// SPDX-License-Identifier: MIT
// The drawing area bvl: shows the picture of the last run, one image pixel
// to one screen pixel from the top-left corner, on white, with the lowered
// bevel's shadow line along the top and left edges. The picture is held
// here, so repainting shows the trails again; a resize keeps it as it is.
// The mouse on it is reported as signals: a left-button drag, the wheel, a
// double click and the context menu (app/view_control.h acts on them).
//
// Its parts:
//   picture_  the raster of the last run (or of the run going on), in
//             8-bit grey, top-left at the area's top-left pixel
//   the frame line at top and left, the lowered bevel's shadow
#pragma once

#include <QImage>
#include <QWidget>

namespace vx {

class DrawingArea : public QWidget {
    Q_OBJECT

public:
    explicit DrawingArea(QWidget* parent);

    const QImage& picture() const { return picture_; }
    void set_picture(const QImage& picture);

Q_SIGNALS:
    // A left-button drag: where it started, and where it has got to.
    void drag_started(QPoint at);
    void dragged(QPoint at);
    void drag_ended(QPoint at);
    // Whole and partial wheel steps: 120 a notch, positive away from the user.
    void wheeled(int delta);
    void double_clicked();
    void menu_asked(QPoint global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QImage picture_;
    bool dragging_ = false;
};

} // namespace vx
