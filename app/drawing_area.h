// The drawing area bvl: shows the picture of the last run, one image pixel
// to one screen pixel from the top-left corner, on white, with the lowered
// bevel's shadow line along the top and left edges. The picture is held
// here, so repainting shows the trails again; a resize keeps it as it is.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

} // namespace vx
