// SPDX-License-Identifier: MIT
// The view transform: a body position (m) is turned by three whole-degree
// angles, divided in perspective onto the world plane, and mapped linearly
// onto the pixels of the drawing area. Pixels are 32-bit columns and rows
// from the top-left corner, rows downwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sim/body.h"
#include "sim/fp.h"

namespace vx {

// The screen map (the T is the record's given name): the linear map from the
// world plane (m) to pixels; scale_y is negative
// because world y grows upwards.
struct TScreenMap {
    double scale_x = 0;
    double origin_x = 0;
    double scale_y = 0;
    double origin_y = 0;
};

// The sines and cosines of the three view angles. They depend only on the
// angles, so a run computes them once.
struct ViewRotation {
    ext sin_a = 0, cos_a = 1; // about OX
    ext sin_b = 0, cos_b = 1; // about OY
    ext sin_c = 0, cos_c = 1; // about OZ
};

ViewRotation make_view_rotation(std::int32_t ox, std::int32_t oy, std::int32_t oz);

// A turn by a whole multiple of 360 degrees: sine 0 and cosine 1 leave every
// coordinate as it was (up to the sign of a zero, which no pixel shows), and
// a non-finite one stays non-finite, so the fast ways leave the turn out.
inline bool turns_nothing(const ext& c, const ext& s) { return s == 0 && c == 1; }

// What places a pixel: the view's turns, its distances and the screen map.
struct PixelView {
    ViewRotation rot;
    double xs = 0, ys = 0;
    TScreenMap map;
};

// The projection's arithmetic, written once over fp::Checked or fp::Watched
// (or an arithmetic on several positions at once) so that every user rounds
// at the same points: (x, y, z) turned by r, divided by its depth plus ys,
// onto the world plane (wx, wy).
template <class F, class P, class W>
void project_position(F& f, const ViewRotation& r, const P& x, const P& y, const P& z, double xs,
                      double ys, W& wx, W& wy)
{
    // In each turn the second coordinate uses the first one's new value.
    const auto y1 = f.round(f.sub(f.round(f.mul(r.cos_a, y)), f.mul(r.sin_a, z)));
    const auto z1 = f.round(f.add(f.mul(r.cos_a, z), f.round(f.mul(r.sin_a, y1))));
    const auto x1 = f.round(f.sub(f.round(f.mul(r.cos_b, x)), f.mul(r.sin_b, z1)));
    const auto z2 = f.round(f.add(f.mul(r.cos_b, z1), f.round(f.mul(r.sin_b, x1))));
    const auto x2 = f.round(f.sub(f.round(f.mul(r.cos_c, x1)), f.mul(r.sin_c, y1)));
    const auto y2 = f.round(f.add(f.mul(r.cos_c, y1), f.round(f.mul(r.sin_c, x2))));
    const auto d = f.add(z2, ys);
    wx = f.round(f.div(f.mul(xs, x2), d));
    wy = f.round(f.div(f.mul(xs, y2), d));
}

template <class F>
void project_position(F& f, const ViewRotation& r, const Vec3& pos, double xs, double ys,
                      double& wx, double& wy)
{
    project_position(f, r, pos.x, pos.y, pos.z, xs, ys, wx, wy);
}

// Turns body.pos and divides by its depth plus ys; the world-plane point
// goes to wx, wy.
void project_body(const ViewRotation& rot, const TBody& body, double xs, double ys, double& wx,
                  double& wy);
void project_body(std::int32_t ox, std::int32_t oy, std::int32_t oz, const TBody& body, double xs,
                  double ys, double& wx, double& wy);

void setup_screen_map(TScreenMap& map, std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height, double centre_x, double centre_y, double world_width,
                      double world_height);

void to_pixel(const TScreenMap& map, double wx, double wy, std::int32_t& px, std::int32_t& py);

// The pixels of `count` positions as project_body and to_pixel place them,
// in passes over many positions at once (about 25 ns a position) and
// without checks: false when any of them would fault or may not be had
// this way, and then none of them may be used.
bool pixels_unchecked(const Vec3* pos, std::size_t count, const ViewRotation& rot, double xs,
                      double ys, const TScreenMap& map, std::int32_t* px, std::int32_t* py);

// One body's pixel as project_body and to_pixel place it, one position a
// call and without checks, as the two-body step places its pixels: false
// where it would fault (or may not be had this way, as on a processor
// without SSE3).
class PixelPlacer {
public:
    explicit PixelPlacer(const PixelView& view);
    ~PixelPlacer();
    PixelPlacer(const PixelPlacer&) = delete;
    PixelPlacer& operator=(const PixelPlacer&) = delete;

    bool place(const Vec3& pos, std::int32_t& px, std::int32_t& py);

private:
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
    bool turn_c_ = true;
    bool usable_ = false;
};

} // namespace vx
