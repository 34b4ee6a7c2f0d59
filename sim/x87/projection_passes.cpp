// SPDX-License-Identifier: MIT
// The pixels of many positions at once, without checks: the projection of
// project_position and to_pixel in x87 passes over chunks of positions.
// Every value the formulas round is rounded where they round it and nowhere
// else, so each pixel is the one the checked way gives; where any value may
// fault the passes say so and none of their pixels may be used. Beside
// them, PixelPlacer: one position's pixel in the two-body step's pieces.
// The x87 code is laid out by hand, one instruction a line: clang-format leaves it.
// clang-format off
#include "sim/projection.h"
#include "sim/x87/pieces.h"

#include <algorithm>
#include <cstddef>

namespace vx {

namespace {

// Each pass runs one step of project_position's formula for every position
// of a chunk, so that the positions' chains of dependent roundings overlap
// and the constants stay in registers. Each value that the formula rounds is
// stored to a double and loaded back, and nothing else is rounded. No pass
// checks anything but the last: every sine and cosine lies in [-1, 1], so no
// product of a finite coordinate overflows, and sums and products keep a
// non-finite value non-finite, so a non-finite y1, z1, x1 or x2 (or
// position) makes y2, and so wy, non-finite. Only a non-finite depth z2 can
// be lost (wx and wy come out 0 when it is infinite), so it is tested; a
// non-finite or far wx or wy shows in its pixel, which is tested too. The
// x87 faults are masked; the program tests for its faults itself.
constexpr std::size_t chunk = 256;

struct Chunk {
    double y1[chunk], z1[chunk], x1[chunk], z2[chunk], x2[chunk], y2[chunk];
    double wx[chunk], wy[chunk];
    std::int64_t whole;
};
constexpr std::size_t row = chunk * sizeof(double);
static_assert(offsetof(Chunk, x2) == 4 * row && offsetof(Chunk, y2) == 5 * row &&
              offsetof(Chunk, wx) == 6 * row && offsetof(Chunk, wy) == 7 * row &&
              offsetof(Chunk, whole) == 8 * row);

// One turn of n > 0 positions, as project_position forms y1 and z1 (x1 and
// z2, x2 and y2): first = round(round(c a) - s b), second = round(c b +
// round(s first)). a and b advance by their strides in bytes.
void turn(const double* a, std::size_t stride_a, const double* b, std::size_t stride_b,
          double* first, double* second, std::size_t n, const ext& c, const ext& s)
{
    __asm__ volatile(
        "fldt %[s]\n\t"
        "fldt %[c]\n"
        "1:\n\t"
        "fldl (%[a])\n\t"
        "fmul %%st(1), %%st\n\t"
        "fstpl (%[f])\n\t" // round(c a)
        "fldl (%[b])\n\t"
        "fmul %%st(2), %%st\n\t"
        "fsubrl (%[f])\n\t"
        "fstpl (%[f])\n\t" // first
        "fldl (%[f])\n\t"
        "fmul %%st(2), %%st\n\t"
        "fstpl (%[g])\n\t" // round(s first)
        "fldl (%[b])\n\t"
        "fmul %%st(1), %%st\n\t"
        "faddl (%[g])\n\t"
        "fstpl (%[g])\n\t" // second
        "addq %[sa], %[a]\n\t"
        "addq %[sb], %[b]\n\t"
        "addq $8, %[f]\n\t"
        "addq $8, %[g]\n\t"
        "decq %[n]\n\t"
        "jnz 1b\n\t"
        "fstp %%st(0)\n\t"
        "fstp %%st(0)\n\t"
        : [a] "+r"(a), [b] "+r"(b), [f] "+r"(first), [g] "+r"(second), [n] "+r"(n)
        : [sa] "r"(stride_a), [sb] "r"(stride_b), [c] "m"(c), [s] "m"(s)
        : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
          "st(7)");
}

// The world-plane points of n > 0 positions of the chunk: d = z2 + ys,
// wx = round((xs x2) / d), wy = round((xs y2) / d).
void divide(Chunk& k, std::size_t n, const double& xs, const double& ys)
{
    std::size_t i = 0;
    __asm__ volatile(
        "1:\n\t"
        "fldl %c[z2](%[k],%[i],8)\n\t"
        "faddl %[ys]\n\t"
        "fldl %c[x2](%[k],%[i],8)\n\t"
        "fmull %[xs]\n\t"
        "fdiv %%st(1), %%st\n\t"
        "fstpl %c[wx](%[k],%[i],8)\n\t"
        "fldl %c[y2](%[k],%[i],8)\n\t"
        "fmull %[xs]\n\t"
        "fdiv %%st(1), %%st\n\t"
        "fstpl %c[wy](%[k],%[i],8)\n\t"
        "fstp %%st(0)\n\t"
        "incq %[i]\n\t"
        "cmpq %[n], %[i]\n\t"
        "jne 1b\n\t"
        : [i] "+r"(i)
        : [k] "r"(&k), [n] "r"(n), [xs] "m"(xs), [ys] "m"(ys),
          [z2] "i"(offsetof(Chunk, z2)), [x2] "i"(offsetof(Chunk, x2)),
          [y2] "i"(offsetof(Chunk, y2)), [wx] "i"(offsetof(Chunk, wx)),
          [wy] "i"(offsetof(Chunk, wy))
        : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
          "st(7)");
}

// The pixel of a world coordinate W in the chunk, as to_pixel makes it:
// v = scale W + origin (the map's fields SCALE and ORIGIN), truncated into
// (P, i, 4); `bad` is nonzero where to_pixel may fault.
#define VX_CHUNK_PIXEL(W, SCALE, ORIGIN, P)                                             \
    "fldl %c[" W "](%[k],%[i],8)\n\t"                                                  \
    "fmull %c[" SCALE "](%[m])\n\t"                                                    \
    "faddl %c[" ORIGIN "](%[m])\n\t"                                                   \
    VX_TRUNCATE("%c[whole](%[k])", "%[limit]", "orb %%dl, %b[bad]\n\t")               \
    "movl %c[whole](%[k]), %%eax\n\t"                                                   \
    "movl %%eax, (%[" P "],%[i],4)\n\t"

// The pixels of n > 0 positions of the chunk; false when one of them may not
// be had this way (the checked way then draws the block).
bool pixels(Chunk& k, std::size_t n, const TScreenMap& map, std::int32_t* px,
            std::int32_t* py)
{
    std::size_t i = 0;
    std::uint64_t bad = 0;
    const double limit = x87::pixel_limit;
    __asm__ volatile(
        "1:\n\t"
        VX_CHUNK_PIXEL("wx", "scale_x", "origin_x", "px")
        VX_CHUNK_PIXEL("wy", "scale_y", "origin_y", "py")
        "incq %[i]\n\t"
        "cmpq %[n], %[i]\n\t"
        "jne 1b\n\t"
        : [i] "+r"(i), [bad] "+r"(bad)
        : [k] "r"(&k), [n] "r"(n), [m] "r"(&map), [px] "r"(px), [py] "r"(py),
          [wx] "i"(offsetof(Chunk, wx)), [wy] "i"(offsetof(Chunk, wy)),
          [whole] "i"(offsetof(Chunk, whole)), [limit] "m"(limit),
          [scale_x] "i"(offsetof(TScreenMap, scale_x)),
          [origin_x] "i"(offsetof(TScreenMap, origin_x)),
          [scale_y] "i"(offsetof(TScreenMap, scale_y)),
          [origin_y] "i"(offsetof(TScreenMap, origin_y))
        : "rax", "rcx", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)",
          "st(5)", "st(6)", "st(7)");
    return bad == 0;
}
#undef VX_CHUNK_PIXEL

// One turn of n positions, or a copy where it turns nothing.
void turn_or_copy(const double* a, std::size_t stride_a, const double* b, std::size_t stride_b,
                  double* first, double* second, std::size_t n, const ext& c, const ext& s)
{
    if (!turns_nothing(c, s)) {
        turn(a, stride_a, b, stride_b, first, second, n, c, s);
        return;
    }
    const auto at = [](const double* p, std::size_t stride, std::size_t i) {
        return *reinterpret_cast<const double*>(reinterpret_cast<const char*>(p) + i * stride);
    };
    for (std::size_t i = 0; i < n; ++i) {
        first[i] = at(a, stride_a, i);
        second[i] = at(b, stride_b, i);
    }
}

// One pixel alone, the turn about OZ left out where TURN_C is VX_NO_TURN.
#define VX_NO_TURN(B)
#define VX_PIXEL_ALONE(TURN_C, X2, Y2)                                                     \
    VX_QA1("%[w]") VX_QB1("%[w]") VX_QA2("%[w]") VX_QA3("%[w]") VX_QA4("%[w]")             \
    VX_QB2("%[w]") VX_QB3("%[w]") VX_QB4("%[w]") TURN_C("%[w]")                            \
    VX_DIVIDE("%[w]", X2, Y2, "bad")                                                       \
    VX_PIXEL_X("%[w]", "bad")                                                              \
    VX_PIXEL_Y("%[w]", "bad")                                                              \
    : [bad] "+q"(bad)                                                                      \
    : [w] "r"(&w), [c] "r"(&c), [mask] "r"(x87::exponent_mask)                             \
    : "rax", "rcx", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)",       \
      "st(5)", "st(6)", "st(7)"

} // namespace

bool pixels_unchecked(const Vec3* pos, std::size_t count, const ViewRotation& rot, double xs,
                      double ys, const TScreenMap& map, std::int32_t* px, std::int32_t* py)
{
    static_assert(sizeof(Vec3) == 24);
    if (!x87::can_truncate())
        return false;
    Chunk k;
    bool ok = true;
    for (std::size_t at = 0; at < count; at += chunk) {
        const std::size_t n = std::min(chunk, count - at);
        const Vec3* p = pos + at;
        turn_or_copy(&p->y, sizeof(Vec3), &p->z, sizeof(Vec3), k.y1, k.z1, n, rot.cos_a,
                     rot.sin_a);
        turn_or_copy(&p->x, sizeof(Vec3), k.z1, sizeof(double), k.x1, k.z2, n, rot.cos_b,
                     rot.sin_b);
        turn_or_copy(k.x1, sizeof(double), k.y1, sizeof(double), k.x2, k.y2, n, rot.cos_c,
                     rot.sin_c);
        divide(k, n, xs, ys);
        for (std::size_t i = 0; i < n; ++i)
            ok &= x87::finite(k.z2[i]);
        ok &= pixels(k, n, map, px + at, py + at);
    }
    return ok;
}

struct PixelPlacer::Scratch {
    x87::Constants c;
    x87::Work w;
};

PixelPlacer::PixelPlacer(const PixelView& view)
    : scratch_(new Scratch), turn_c_(x87::fill(scratch_->c, view, 0)),
      usable_(x87::can_truncate())
{
}

PixelPlacer::~PixelPlacer() = default;

bool PixelPlacer::place(const Vec3& pos, std::int32_t& px, std::int32_t& py)
{
    x87::Work& w = scratch_->w;
    const x87::Constants& c = scratch_->c;
    if (!usable_)
        return false;
    w.nx = pos.x;
    w.ny = pos.y;
    w.nz = pos.z;
    std::uint8_t bad = 0;
    if (turn_c_)
        __asm__ volatile(VX_PIXEL_ALONE(VX_QC, x2, y2));
    else
        __asm__ volatile(VX_PIXEL_ALONE(VX_NO_TURN, x1, y1));
    if (bad != 0)
        return false;
    px = static_cast<std::int32_t>(w.px);
    py = static_cast<std::int32_t>(w.py);
    return true;
}

} // namespace vx
// clang-format on
