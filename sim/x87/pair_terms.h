// SPDX-License-Identifier: MIT
// The pair terms of one body with the active bodies, as the one-core and
// the threaded steps form them: the active bodies as the terms read them
// (Source), one pair's quantities (Term), the three stages of a term, and
// the passes over all the active bodies. Every value is rounded exactly
// where compute_acceleration rounds it. Cost: one pass is na pair terms.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "sim/fp.h"
#include "sim/physics.h"
#include "sim/x87/layout.h"

namespace vx::pass {

using x87::exponent_mask;

// The extended square root of a double: the x87 instruction itself, with
// no library call for negative arguments (r2 is never negative).
inline ext root(double v)
{
    ext x = v;
    __asm__("fsqrt" : "+t"(x));
    return x;
}

// An active body as the pair terms read it: position, mass and -G m
// (formed in extended precision as the pair term forms it). 48 bytes, for the
// kernel's fixed offsets.
struct Source {
    double x, y, z;
    double mass;
    ext neg_gm;
};
static_assert(sizeof(Source) == 48 && offsetof(Source, neg_gm) == 32);

// The pair quantities of one body with another, unchecked: d (rounded per
// component), k (the pull per metre of d), and on the way r2 and r3.
struct Term {
    double dx, dy, dz, k;
    double r2, r3;
};
static_assert(sizeof(Term) == 48 && offsetof(Term, k) == 24 && offsetof(Term, r2) == 32 &&
              offsetof(Term, r3) == 40);

// The three stages of a pair term of the body at (x, y, z) with o, each
// written as compute_acceleration computes it, operation for operation:
// A forms d and r2, B forms r3, C forms k (0 when r3 is 0: the body
// itself, or a body at the very same place).
inline void stage_a(double x, double y, double z, const Source& o, Term& t)
{
    t.dx = static_cast<double>(static_cast<ext>(x) - o.x);
    t.dy = static_cast<double>(static_cast<ext>(y) - o.y);
    t.dz = static_cast<double>(static_cast<ext>(z) - o.z);
    const ext dx2 = static_cast<ext>(t.dx) * t.dx;
    const ext dy2 = static_cast<ext>(t.dy) * t.dy;
    const ext dz2 = static_cast<ext>(t.dz) * t.dz;
    t.r2 = static_cast<double>((dx2 + dy2) + dz2);
}

inline void stage_b(Term& t) { t.r3 = static_cast<double>(root(t.r2) * t.r2); }

// False when r3 is not finite: the checked pass must redo the body.
inline bool stage_c(const Source& o, Term& t)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(t.r3);
    // With r3 = 0 the quotient is an infinity nobody uses (faults are
    // masked in the processor; the program's faults are raised by code).
    const double q = static_cast<double>(o.neg_gm / t.r3);
    t.k = (bits << 1) == 0 ? 0.0 : q;
    return x87::finite(t.r3);
}

inline bool pair_term(double x, double y, double z, const Source& o, Term& t)
{
    stage_a(x, y, z, o, t);
    stage_b(t);
    return stage_c(o, t);
}

// acc = k d + acc, component by component, each rounded as it is stored.
inline void add_pull(const Term& t, double& ax, double& ay, double& az)
{
    ax = static_cast<double>(static_cast<ext>(t.k) * t.dx + ax);
    ay = static_cast<double>(static_cast<ext>(t.k) * t.dy + ay);
    az = static_cast<double>(static_cast<ext>(t.k) * t.dz + az);
}

// The entries past the na active bodies that a pass reads and writes: it
// forms stage A four pairs ahead of C.
inline constexpr std::size_t pass_padding = 4;
// The iterations over which a pass places a pixel, one piece of the
// projection each: na must exceed them.
inline constexpr std::size_t pass_pixel_pieces = 15;

// One pass over the na active bodies for the body at (x, y, z): its pair
// terms with each of them into out, and the pull of the body before it
// summed from sums into (ax, ay, az) in index order. Each pair term goes
// through the three stages two pairs apart, so that each stage finds its
// inputs ready and the processor overlaps the long chains of several pairs.
// src and out hold pass_padding entries more than na (copies of a real
// body), whose results are not used. The loop is x87 code written out, so
// that every value is rounded exactly where the formulas round it and at no
// other place, whatever the optimisation; it does what the stage functions do. With
// `pixel`, the first iterations also place the pixel of pixel->nx, ny, nz,
// one piece of the projection an iteration, so that its chain runs beside
// the pass instead of holding up the next one (na must exceed
// pass_pixel_pieces); pixel_bad is then nonzero where that pixel may fault.
bool fused_pass(double x, double y, double z, const Source* src, std::size_t na, Term* out,
                const Term* sums, double& ax, double& ay, double& az, x87::Work* pixel,
                const x87::Constants* view, bool turn_c, std::uint8_t& pixel_bad);

// One pass over src[0 .. n-1] for the body at (x, y, z) as fused_pass's,
// n > 0, with no pixel: its pair terms into row, and the same terms summed
// into (ax, ay, az) in index order as they are formed. Reads and writes
// pass_padding entries more, as fused_pass does.
bool summed_pass(double x, double y, double z, const Source* src, std::size_t n, Term* row,
                 double& ax, double& ay, double& az);

// The pair terms of the body at (x, y, z) with active bodies begin .. end-1
// into out, in the three stages one pair apart (fused_pass's are two apart),
// reading nothing outside the range (other threads may be moving the bodies
// beyond it).
bool staged_range(double x, double y, double z, const Source* src, std::size_t begin,
                  std::size_t end, Term* out);

} // namespace vx::pass
