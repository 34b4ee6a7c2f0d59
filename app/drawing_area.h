// The drawing area bvl: shows the picture of the last run, one image pixel
// to one screen pixel from the top-left corner, on white, with the lowered
// bevel's shadow line along the top and left edges. The picture is held
// here, so repainting shows the trails again; a resize keeps it as it is.
#pragma once

#include <QImage>
#include <QWidget>

namespace vx {

class TDrawingArea : public QWidget {
    Q_OBJECT

public:
    explicit TDrawingArea(QWidget* parent);

    const QImage& picture() const { return picture_; }
    void set_picture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

} // namespace vx
