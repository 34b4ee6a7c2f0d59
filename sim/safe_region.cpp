// SPDX-License-Identifier: MIT
#include "sim/safe_region.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// The largest factor by which one of the projection's turns, (a, b) to
// (c a - s b, c b + s (c a - s b)), can lengthen a pair of coordinates:
// the largest singular value of its matrix.
double turn_gain(double c, double s)
{
    const double m11 = c, m12 = -s, m21 = s * c, m22 = c - s * s;
    const double t = m11 * m11 + m12 * m12 + m21 * m21 + m22 * m22;
    const double det = m11 * m22 - m12 * m21;
    const double root = std::sqrt(std::max(0.0, t * t - 4 * det * det));
    return std::sqrt((t + root) / 2);
}

} // namespace

// The region of a view. The turns make the depth z2 = sb cb x + (cb - sb^2)
// (sa ca y + (ca - sa^2) z) and lengthen no position more than `gain` (with
// a margin far above the roundings). In front of the plane where that depth
// is -0.9 ys, with a margin for the roundings, z2 + ys stays above 0.1 ys;
// inside the ball, of radius R at most 1e10 ys, the world-plane point
// stays within 10 gain R |xs| / ys (kept below 1e300, and so are the turned
// coordinates) and the pixel's value below 2^61 (the pixel pieces' test is
// 2^62, where it is exact and to_pixel no fault).
SafeRegion safe_region(const PixelView& v)
{
    const double xs = v.xs, ys = v.ys;
    SafeRegion r;
    if (!(ys > 0) || !std::isfinite(ys) || !std::isfinite(xs))
        return r;
    const auto ca = static_cast<double>(v.rot.cos_a), sa = static_cast<double>(v.rot.sin_a);
    const auto cb = static_cast<double>(v.rot.cos_b), sb = static_cast<double>(v.rot.sin_b);
    const auto cc = static_cast<double>(v.rot.cos_c), sc = static_cast<double>(v.rot.sin_c);
    // Each turn lengthens by its gain at most, or not at all (the turns
    // chain over overlapping pairs of coordinates).
    const double gain = 1.001 * std::max(1.0, turn_gain(ca, sa)) *
                        std::max(1.0, turn_gain(cb, sb)) * std::max(1.0, turn_gain(cc, sc));
    const double scale = std::max(std::fabs(v.map.scale_x), std::fabs(v.map.scale_y));
    const double origin = std::max(std::fabs(v.map.origin_x), std::fabs(v.map.origin_y));
    if (!std::isfinite(gain) || !(origin < 0x1p60))
        return r;
    // The world-plane point's bound, per unit of radius.
    const double spread = 10 * gain * (std::fabs(xs) / ys);
    const double radius = std::min({1e10 * ys, 0x1p60 / (spread * scale), 1e300 / spread, 1e300});
    if (!(radius > 0) || !std::isfinite(radius))
        return r;
    r.radius2 = 0.999 * radius * radius;
    r.depth_x = sb * cb;
    r.depth_y = (cb - sb * sb) * sa * ca;
    r.depth_z = (cb - sb * sb) * (ca - sa * sa);
    r.least_depth = -0.9 * ys + 1e-11 * radius;
    return r;
}

} // namespace vx
