// Puts a named child widget at fixed pixel bounds inside its parent, as
// the forms lay out their components.
#pragma once

#include <QLatin1String>
#include <QWidget>

namespace vx {

template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    W* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

} // namespace vx
