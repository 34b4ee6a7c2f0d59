// SPDX-License-Identifier: MIT
// The pixels that the x87 build places in its unchecked passes (PixelPlacer
// and pixels_unchecked), in the portable arithmetic: project_position and
// to_pixel with fp::Watched, refusing (false) wherever a value came out
// non-finite or a truncation would fault, so that the caller takes the
// checked way there. Every pixel given is the checked way's.
#include "sim/projection.h"

#include "sim/fp.h"

namespace vx {

namespace {

// trunc32 of v, false where trunc64 would fault.
bool truncated(ext v, std::int32_t& out)
{
    if (!(v < 0x1p63 && v > ext::from_parts(true, 63, 0x8000000000000001u)))
        return false;
    out = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.truncate())));
    return true;
}

bool place_pixel(const PixelView& v, const Vec3& pos, std::int32_t& px, std::int32_t& py)
{
    fp::Watched f;
    double wx, wy;
    project_position(f, v.rot, pos, v.xs, v.ys, wx, wy);
    if (f.non_finite)
        return false;
    return truncated(f.add(f.mul(v.map.scale_x, wx), v.map.origin_x), px) &&
           truncated(f.add(f.mul(v.map.scale_y, wy), v.map.origin_y), py);
}

} // namespace

struct PixelPlacer::Scratch {
    PixelView view;
};

PixelPlacer::PixelPlacer(const PixelView& view) : scratch_(std::make_unique<Scratch>(Scratch{view}))
{}

PixelPlacer::~PixelPlacer() = default;

bool PixelPlacer::place(const Vec3& pos, std::int32_t& px, std::int32_t& py)
{
    return place_pixel(scratch_->view, pos, px, py);
}

bool pixels_unchecked(const Vec3* pos, std::size_t count, const ViewRotation& rot, double xs,
                      double ys, const TScreenMap& map, std::int32_t* px, std::int32_t* py)
{
    const PixelView v{rot, xs, ys, map};
    for (std::size_t i = 0; i < count; ++i)
        if (!place_pixel(v, pos[i], px[i], py[i]))
            return false;
    return true;
}

} // namespace vx
