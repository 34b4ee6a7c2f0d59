// SPDX-License-Identifier: MIT
#include "sim/surface_fan_out.h"

#include <algorithm>

namespace vx {

// Holds borrowed pointers and never frees them, so the surfaces must outlive this object. Drawing
// calls go through the list in vector order, and an exception from one surface keeps that call
// from the later ones.
SurfaceFanOut::SurfaceFanOut(std::vector<DrawSurface*> surfaces) : surfaces_(std::move(surfaces)) {}

void SurfaceFanOut::repaint_now()
{
    for (DrawSurface* s : surfaces_)
        s->repaint_now();
}
// at() makes an empty list throw std::out_of_range, where the drawing loops would do nothing.
std::int32_t SurfaceFanOut::width() const { return surfaces_.at(0)->width(); }
std::int32_t SurfaceFanOut::height() const { return surfaces_.at(0)->height(); }
void SurfaceFanOut::move_to(std::int32_t x, std::int32_t y)
{
    for (DrawSurface* s : surfaces_)
        s->move_to(x, y);
}
void SurfaceFanOut::line_to(std::int32_t x, std::int32_t y)
{
    for (DrawSurface* s : surfaces_)
        s->line_to(x, y);
}

void SurfaceFanOut::select_trail(std::int32_t body)
{
    for (DrawSurface* s : surfaces_)
        s->select_trail(body);
}

void SurfaceFanOut::trail_line(std::int32_t body, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                               std::int32_t y1)
{
    for (DrawSurface* s : surfaces_)
        s->trail_line(body, x0, y0, x1, y1);
}

// any_of stops at the first surface that says yes, so later ones may not be asked; an empty list
// gives false.
bool SurfaceFanOut::wants_still_lines() const
{
    return std::any_of(surfaces_.begin(), surfaces_.end(),
                       [](const DrawSurface* s) { return s->wants_still_lines(); });
}

bool SurfaceFanOut::wants_lines() const
{
    return std::any_of(surfaces_.begin(), surfaces_.end(),
                       [](const DrawSurface* s) { return s->wants_lines(); });
}

} // namespace vx
