// SPDX-License-Identifier: MIT
// Where no pixel of a view can fault: a ball about the origin and the side
// of a plane of the depth in front of the viewer, with margins far above
// every rounding of the projection. A body inside it needs no pixel where
// nobody sees its lines; only outside may its pixel fault. Forming the
// region costs a few roots, once a view; the test is eight operations.
#pragma once

#include "sim/projection.h"

namespace vx {

// The ball's squared radius, and the depth as a linear function of the
// position with the least value it may take there. Empty (a radius of 0)
// where the view has no such place.
struct SafeRegion {
    double radius2 = 0;
    double depth_x = 0, depth_y = 0, depth_z = 0, least_depth = 0;
};

SafeRegion safe_region(const PixelView& v);

inline bool inside(double x, double y, double z, const SafeRegion& r)
{
    return x * x + y * y + z * z < r.radius2 &&
           r.depth_x * x + r.depth_y * y + r.depth_z * z > r.least_depth;
}

} // namespace vx
