// SPDX-License-Identifier: MIT
#include "sim/projection.h"

#include <numbers>

namespace vx {

using namespace fp;

namespace {
constexpr double pi = std::numbers::pi;
// Rounded to a double here, so scaling by it can differ in the last bit from dividing by 180; the
// two are not interchangeable.
constexpr double one_180th = 1.0 / 180.0;

double radians(std::int32_t degrees)
{
    // Both products are formed before the one rounding to double; 90 gives about 1.5708.
    return round(mul(mul(static_cast<ext>(degrees), pi), one_180th));
}
} // namespace

ViewRotation make_view_rotation(std::int32_t ox, std::int32_t oy, std::int32_t oz)
{
    ViewRotation r;
    fp::sincos(radians(ox), r.sin_a, r.cos_a);
    fp::sincos(radians(oy), r.sin_b, r.cos_b);
    fp::sincos(radians(oz), r.sin_c, r.cos_c);
    return r;
}

namespace {

// Redone with every check when a value came out non-finite.
[[gnu::noinline, gnu::cold]] void project_checked(const ViewRotation& r, const TBody& body,
                                                  double xs, double ys, double& wx, double& wy)
{
    fp::Checked checked;
    project_position(checked, r, body.pos, xs, ys, wx, wy);
}

} // namespace

void project_body(const ViewRotation& r, const TBody& body, double xs, double ys, double& wx,
                  double& wy)
{
    // The first try lands in x and y, so a non-finite result is dropped without touching the
    // caller's wx and wy.
    fp::Watched watched;
    double x, y;
    project_position(watched, r, body.pos, xs, ys, x, y);
    if (__builtin_expect(!watched.non_finite, 1)) {
        wx = x;
        wy = y;
    } else {
        project_checked(r, body, xs, ys, wx, wy);
    }
}

void project_body(std::int32_t ox, std::int32_t oy, std::int32_t oz, const TBody& body, double xs,
                  double ys, double& wx, double& wy)
{
    // Works out the sines and cosines on each call; a caller placing many bodies should build the
    // ViewRotation once and use the other overload.
    project_body(make_view_rotation(ox, oy, oz), body, xs, ys, wx, wy);
}

void setup_screen_map(TScreenMap& map, std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height, double centre_x, double centre_y, double world_width,
                      double world_height)
{
    // Metres per pixel: kept by nobody, formed first so that a zero width or
    // height faults before anything else.
    div(world_width, static_cast<ext>(width));
    div(-static_cast<ext>(world_height), static_cast<ext>(height));
    map.scale_x = round(div(static_cast<ext>(width), world_width));
    // The world's left edge, centre_x - world_width / 2, must land on column left. With left 0,
    // width 800, centre_x 0 and a world 4 wide, scale_x is 200 and origin_x is 0 - (0 - 2) * 200 =
    // 400.
    map.origin_x =
        round(sub(static_cast<ext>(left), mul(sub(centre_x, mul(world_width, 0.5)), map.scale_x)));
    map.scale_y = round(div(-static_cast<ext>(height), world_height));
    // The top edge, centre_y + world_height / 2, lands on row top: 600 rows over a height of 3
    // give scale_y -200 and, with top and centre_y 0, origin_y 300.
    map.origin_y =
        round(sub(static_cast<ext>(top), mul(add(mul(world_height, 0.5), centre_y), map.scale_y)));
}

void to_pixel(const TScreenMap& map, double wx, double wy, std::int32_t& px, std::int32_t& py)
{
    // Truncation, not rounding to nearest: 300.9 gives column 300.
    px = trunc32(add(mul(map.scale_x, wx), map.origin_x));
    py = trunc32(add(mul(map.scale_y, wy), map.origin_y));
}

} // namespace vx
