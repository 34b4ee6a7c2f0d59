// SPDX-License-Identifier: MIT
// What the fast steps' x87 code reads and writes: the view and step's
// constants (Constants) and one body's values as the code forms them
// (Work), each field where the code expects it, with the helpers that fill
// them. The code itself is in sim/x87/pieces.h, which only the kernels'
// .cpp files include.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sim/body.h"
#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/projection.h"

namespace vx::x87 {

inline constexpr std::uint64_t exponent_mask = 0x7FF0000000000000u;

// True when v is neither an infinity nor a NaN: its exponent bits are not
// all set. The one test of finiteness of the fast ways.
inline bool finite(double v)
{
    return (std::bit_cast<std::uint64_t>(v) & exponent_mask) != exponent_mask;
}

// The bound below which a pixel's value truncates exactly and to_pixel does
// not fault: the passes and the two-body step test |v| against it.
inline constexpr double pixel_limit = 0x1p62;

// What the x87 code reads besides the bodies: the view's sines and cosines,
// then the doubles.
struct alignas(16) Constants {
    ext cos_a, sin_a, cos_b, sin_b, cos_c, sin_c;
    double dt, half_dt; // half_dt = dt / 2, exactly
    double light_limit; // see light_limit()
    double xs, ys;
    TScreenMap map;
    double pixel_limit; // x87::pixel_limit, for the code's memory operand
};

// One body as the x87 code works on it: its state, then every value the
// formulas round, in the order they are formed, and the other body's -G m.
// nx, ny, nz lie as a Vec3's x, y, z do: the other body reads them so.
struct alignas(16) Work {
    double x, y, z, vx, vy, vz;          // the state the step starts from
    double dx, dy, dz, r2, r3, k;        // the pair term with the other body
    double ax, ay, az;                   // the pull
    double nx, ny, nz, nvx, nvy, nvz;    // the new position and velocity
    double s2;                           // the square of the new speed
    double t, y1, z1, x1, g, z2, x2, y2; // the projection's turns
    double wx, wy;                       // the world-plane point
    std::int64_t px, py;                 // the new pixel, in the low 32 bits
    ext other_neg_gm;
    double tb; // the turn about OY's round(c x)
};

// A body's position and velocity as the state a step of w starts from.
inline void load_motion(Work& w, const Vec3& pos, const Vec3& vel)
{
    w.x = pos.x;
    w.y = pos.y;
    w.z = pos.z;
    w.vx = vel.x;
    w.vy = vel.y;
    w.vz = vel.z;
}

// Whether this processor has fisttp (every x86-64 one since 2005); where
// not, the fast ways that place pixels are not taken.
inline bool can_truncate()
{
    static const bool has = __builtin_cpu_supports("sse3");
    return has;
}

// The smallest double whose extended square root exceeds light_speed: a
// square of speed s2 is faster than light, sqrt(s2) > light_speed, exactly
// when s2 is at or above it (the rounded root only grows with s2). Found
// with the very root the formulas take, so that the test needs none.
inline double light_limit()
{
    double t = light_speed * light_speed;
    while (fp::sqrt(t) > light_speed)
        t = std::nextafter(t, 0.0);
    while (!(fp::sqrt(t) > light_speed))
        t = std::nextafter(t, HUGE_VAL);
    return t;
}

// The constants of a view (and of a step by dt); true when the turn about
// OZ must be made (it is left out where it turns nothing).
inline bool fill(Constants& c, const PixelView& view, double dt)
{
    c.cos_a = view.rot.cos_a;
    c.sin_a = view.rot.sin_a;
    c.cos_b = view.rot.cos_b;
    c.sin_b = view.rot.sin_b;
    c.cos_c = view.rot.cos_c;
    c.sin_c = view.rot.sin_c;
    c.dt = dt;
    c.half_dt = dt / 2;
    c.light_limit = light_limit();
    c.xs = view.xs;
    c.ys = view.ys;
    c.map = view.map;
    c.pixel_limit = pixel_limit;
    return !turns_nothing(view.rot.cos_c, view.rot.sin_c);
}

} // namespace vx::x87
