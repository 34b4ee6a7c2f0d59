#include "sim/redraw.h"

#include <algorithm>
#include <new>
#include <vector>

#include "sim/projection.h"

namespace vx {

// The kept path as the redraw reads it.
struct PathReader {
    using Block = KeptPath::Block;
    using SwitchOff = KeptPath::SwitchOff;
    static const std::vector<Vec3>& initial(const KeptPath& p) { return p.initial_; }
    static const std::vector<std::int32_t>& active(const KeptPath& p) { return p.active_; }
    static const std::vector<SwitchOff>& switch_offs(const KeptPath& p) { return p.switch_offs_; }
    static const std::vector<Block>& blocks(const KeptPath& p) { return p.blocks_; }
    static double total(const KeptPath& p) { return p.total_; }
    static std::int32_t cut(const KeptPath& p) { return p.cut_; }
};

namespace {

bool inside(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    return 0 < x && x < w && 0 < y && y < h;
}

// The pixel coordinate of to_pixel before its truncation, and whether that
// truncation takes it without a fault.
ext pixel_sum(double scale, double w, double origin)
{
    return static_cast<ext>(scale) * w + origin;
}
// Pixels this far out take the checked way, which also faults beyond 2^63.
bool near(ext v) { return __builtin_fabsl(v) < 0x1p62L; }

// The low 32 bits of the integer part of a near() v: the same as
// fp::trunc32, without the switches of the x87 rounding mode that a cast
// costs. Any other v gives some number and raises nothing (the x87 faults
// are masked; the program tests for its faults itself). The store rounds to nearest; one step back toward zero when that
// went away from it.
std::int32_t low32(ext v)
{
    std::int64_t i;
    ext copy = v;
    __asm__("fistpll %0" : "=m"(i) : "t"(copy) : "st");
    const ext back = static_cast<ext>(i);
    i -= (v >= 0) & (back > v);
    i += (v < 0) & (back < v);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(i)));
}

// The projection on K positions at once, lane by lane, so that the long
// chains of dependent roundings of independent positions interleave. It
// makes no checks but one: the positions are finite and every sine and
// cosine lies in [-1, 1], so no product of a sine or cosine overflows, and
// a non-finite y1, z1, x1 or x2 makes y2, and so wy, non-finite. Only a
// non-finite depth z2 can be lost (wx and wy come out 0 when it is
// infinite): it is tested where it meets ys, the one sum of a rounded value
// and a double. The caller tests wx and wy through their pixels.
template <int K>
struct ProjectLanes {
    struct Rounded {
        double v[K];
    };
    struct Wide {
        ext v[K];
    };
    bool depth_not_finite = false;

    static ext at(ext a, int) { return a; }
    static ext at(double a, int) { return a; }
    static ext at(const Rounded& a, int i) { return a.v[i]; }
    static ext at(const Wide& a, int i) { return a.v[i]; }

    template <class A, class B>
    static Wide mul(const A& a, const B& b)
    {
        Wide r;
#pragma GCC unroll 8
        for (int i = 0; i < K; ++i)
            r.v[i] = at(a, i) * at(b, i);
        return r;
    }
    template <class A, class B>
    static Wide add(const A& a, const B& b)
    {
        Wide r;
#pragma GCC unroll 8
        for (int i = 0; i < K; ++i)
            r.v[i] = at(a, i) + at(b, i);
        return r;
    }
    // z2 + ys.
    Wide add(const Rounded& z2, double ys)
    {
        Wide r;
#pragma GCC unroll 8
        for (int i = 0; i < K; ++i) {
            depth_not_finite |= !__builtin_isfinite(z2.v[i]);
            r.v[i] = z2.v[i] + static_cast<ext>(ys);
        }
        return r;
    }
    template <class A, class B>
    static Wide sub(const A& a, const B& b)
    {
        Wide r;
#pragma GCC unroll 8
        for (int i = 0; i < K; ++i)
            r.v[i] = at(a, i) - at(b, i);
        return r;
    }
    template <class A, class B>
    static Wide div(const A& a, const B& b)
    {
        Wide r;
#pragma GCC unroll 8
        for (int i = 0; i < K; ++i)
            r.v[i] = at(a, i) / at(b, i);
        return r;
    }
    static Rounded round(const Wide& w)
    {
        Rounded r;
#pragma GCC unroll 8
        for (int i = 0; i < K; ++i)
            r.v[i] = static_cast<double>(w.v[i]);
        return r;
    }
};

constexpr int lanes = 8;

// The pixels of `count` positions, computed without checks; false when any
// of them would fault (then none may be used).
bool project_all(const Vec3* pos, std::size_t count, const ViewRotation& rot,
                 const View& view, const TScreenMap& map, std::int32_t* px,
                 std::int32_t* py)
{
    using L = ProjectLanes<lanes>;
    L lanes_of;
    bool in_range = true;
    const auto pixels = [&](std::size_t i, double wx, double wy) {
        const ext sx = pixel_sum(map.scale_x, wx, map.origin_x);
        const ext sy = pixel_sum(map.scale_y, wy, map.origin_y);
        in_range &= near(sx) & near(sy);
        px[i] = low32(sx);
        py[i] = low32(sy);
    };
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        L::Rounded x, y, z, wx, wy;
#pragma GCC unroll 8
        for (int k = 0; k < lanes; ++k) {
            x.v[k] = pos[i + k].x;
            y.v[k] = pos[i + k].y;
            z.v[k] = pos[i + k].z;
        }
        project_position(lanes_of, rot, x, y, z, view.xs, view.ys, wx, wy);
#pragma GCC unroll 8
        for (int k = 0; k < lanes; ++k)
            pixels(i + k, wx.v[k], wy.v[k]);
    }
    fp::Watched single;
    for (; i < count; ++i) {
        double wx, wy;
        project_position(single, rot, pos[i], view.xs, view.ys, wx, wy);
        pixels(i, wx, wy);
    }
    return in_range && !lanes_of.depth_not_finite && !single.non_finite;
}

// One redraw: the run's loop over kept positions instead of physics.
class Redrawer {
public:
    Redrawer(const KeptPath& path, const View& view, DrawSurface& surface,
             RunObserver* observer)
        : path_(path), view_(view), surface_(surface), observer_(observer)
    {
    }

    RedrawResult draw()
    {
        surface_.repaint_now();
        w_ = surface_.width();
        h_ = surface_.height();
        setup_screen_map(map_, 0, 0, w_, h_, 0.0, 0.0, view_.xs, view_.ys);

        const std::vector<Vec3>& initial = PathReader::initial(path_);
        const auto& blocks = PathReader::blocks(path_);
        std::size_t scratch = 0;
        for (const auto& b : blocks)
            scratch = std::max(scratch, b.pos.size());
        try {
            cols_.resize(initial.size());
            rows_.resize(initial.size());
            px_.resize(scratch);
            py_.resize(scratch);
            active_ = PathReader::active(path_);
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryError();
        }

        rot_ = make_view_rotation(view_.ox, view_.oy, view_.oz);
        for (std::size_t i = 0; i < initial.size(); ++i)
            pixel(initial[i], cols_[i], rows_[i]);

        progress_.total = PathReader::total(path_);
        try {
            for (const auto& b : blocks) {
                if (!draw_block(b, &b == &blocks.back()))
                    return result_;
            }
        } catch (const FloatingPointError&) {
            if (observer_)
                observer_->step_cut_short(progress_, moved_);
            throw;
        }
        switch (path_.end()) {
        case KeptPath::End::motion_fault:
            if (observer_)
                observer_->step_cut_short(progress_, moved_);
            throw FloatingPointError(path_.fault());
        case KeptPath::End::whole_run:
            break;
        default:
            result_.complete = false;
        }
        return result_;
    }

private:
    // The block's steps, and the cut step after the last one; false when
    // the observer stopped the redraw.
    bool draw_block(const PathReader::Block& b, bool last)
    {
        fast_ = project_all(b.pos.data(), b.pos.size(), rot_, view_, map_, px_.data(),
                            py_.data());
        const Vec3* pos = b.pos.data();
        std::size_t at = 0;
        const auto& offs = PathReader::switch_offs(path_);
        for (double elapsed : b.elapsed) {
            moved_ = 0;
            for (std::int32_t j : active_)
                draw_body(j, pos, at++);
            moved_ = static_cast<std::int32_t>(cols_.size());
            ++result_.steps;
            progress_.steps_done = result_.steps;
            progress_.elapsed = elapsed;
            if (observer_ && !observer_->keep_going(progress_)) {
                result_.cancelled = true;
                return false;
            }
            for (; next_off_ < offs.size() && offs[next_off_].step == result_.steps; ++next_off_)
                active_.erase(std::find(active_.begin(), active_.end(), offs[next_off_].body));
        }
        const std::int32_t cut = PathReader::cut(path_);
        if (last && cut >= 0) {
            moved_ = 0;
            for (std::int32_t j : active_) {
                if (j >= cut)
                    break;
                draw_body(j, pos, at++);
            }
            moved_ = cut;
        }
        return true;
    }

    // Body j moves to pos[at]: the run's drawing for one body in one step.
    void draw_body(std::int32_t j, const Vec3* pos, std::size_t at)
    {
        moved_ = j + 1;
        const std::int32_t x0 = cols_[j], y0 = rows_[j];
        const bool was_inside = inside(x0, y0, w_, h_);
        if (was_inside) {
            surface_.select_trail(j);
            surface_.move_to(x0, y0);
        }
        std::int32_t x, y;
        if (__builtin_expect(fast_, 1)) {
            x = px_[at];
            y = py_[at];
        } else {
            pixel(pos[at], x, y);
        }
        cols_[j] = x;
        rows_[j] = y;
        if (was_inside && inside(x, y, w_, h_))
            surface_.line_to(x, y);
    }

    // One pixel with every check, as the run computes it.
    void pixel(const Vec3& pos, std::int32_t& x, std::int32_t& y) const
    {
        TBody b;
        b.pos = pos;
        double wx, wy;
        project_body(rot_, b, view_.xs, view_.ys, wx, wy);
        to_pixel(map_, wx, wy, x, y);
    }

    const KeptPath& path_;
    const View view_;
    DrawSurface& surface_;
    RunObserver* const observer_;
    std::int32_t w_ = 0, h_ = 0;
    TScreenMap map_;
    ViewRotation rot_;
    std::vector<std::int32_t> cols_, rows_; // every body's last pixel
    std::vector<std::int32_t> px_, py_;     // the current block's pixels
    std::vector<std::int32_t> active_;      // active at the start of the next step
    std::size_t next_off_ = 0;
    bool fast_ = false;
    std::int32_t moved_ = 0;
    RunProgress progress_;
    RedrawResult result_;
};

} // namespace

RedrawResult redraw(const KeptPath& path, const View& view, DrawSurface& surface,
                    RunObserver* observer)
{
    if (path.end() == KeptPath::End::none || path.end() == KeptPath::End::over_budget) {
        RedrawResult r;
        r.complete = false;
        return r;
    }
    return Redrawer(path, view, surface, observer).draw();
}

} // namespace vx
