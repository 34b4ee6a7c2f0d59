#include "sim/redraw.h"

#include <algorithm>
#include <cstddef>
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

// The projection of many positions in passes over a chunk of them, in x87
// code written out by hand: each pass runs one step of project_position's
// formula for every position of the chunk, so that the positions' chains of
// dependent roundings overlap and all the constants stay in registers. Each
// value that the formula rounds is stored to a double and loaded back, and
// nothing else is rounded. No pass checks anything but the last: the
// positions are finite and every sine and cosine lies in [-1, 1], so no
// product of a sine or a cosine overflows, and a non-finite y1, z1, x1 or x2
// makes y2, and so wy, non-finite. Only a non-finite depth z2 can be lost
// (wx and wy come out 0 when it is infinite), so it is tested; a non-finite
// or far wx or wy shows in its pixel, which is tested too. The x87 faults
// are masked; the program tests for its faults itself.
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
static_assert(offsetof(TScreenMap, origin_x) == 8 && offsetof(TScreenMap, scale_y) == 16 &&
              offsetof(TScreenMap, origin_y) == 24);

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
// v = scale W + origin (map fields at S and O), truncated toward zero, its
// low 32 bits to (P, i, 4). The store rounds to nearest and steps back one
// toward zero when that went away from v: down from a positive integer
// above v, up from a negative one below it. A v that is not finite or lies
// beyond 2^63 stores 2^63 in magnitude; bit 63 of `bad` is set unless the
// integer lies in [-2^62, 2^62), where this is exact and to_pixel does not
// fault.
#define VX_PIXEL(W, S, O, P)                                                            \
    "fldl %c[" W "](%[k],%[i],8)\n\t"                                                 \
    "fmull " S "(%[m])\n\t"                                                           \
    "faddl " O "(%[m])\n\t"                                                           \
    "fld %%st(0)\n\t"                                                                 \
    "fistpll %c[whole](%[k])\n\t"                                                     \
    "fildll %c[whole](%[k])\n\t"                                                      \
    "movq %c[whole](%[k]), %%rax\n\t"                                                 \
    "movabsq $0x4000000000000000, %%rdx\n\t"                                          \
    "addq %%rax, %%rdx\n\t"                                                           \
    "orq %%rdx, %[bad]\n\t"                                                           \
    "leaq -1(%%rax), %%rdx\n\t"                                                       \
    "leaq 1(%%rax), %%rcx\n\t"                                                        \
    "testq %%rax, %%rax\n\t"                                                          \
    "cmovleq %%rax, %%rdx\n\t"                                                        \
    "cmovgeq %%rax, %%rcx\n\t"                                                        \
    "fucomip %%st(1), %%st\n\t"                                                       \
    "fstp %%st(0)\n\t"                                                                \
    "cmovaq %%rdx, %%rax\n\t"                                                         \
    "cmovbq %%rcx, %%rax\n\t"                                                         \
    "movl %%eax, (%[" P "],%[i],4)\n\t"

// The pixels of n > 0 positions of the chunk; false when one of them may not
// be had this way (the checked way then draws the block).
bool pixels(Chunk& k, std::size_t n, const TScreenMap& map, std::int32_t* px,
            std::int32_t* py)
{
    std::size_t i = 0;
    std::uint64_t bad = 0;
    __asm__ volatile(
        "1:\n\t"
        VX_PIXEL("wx", "0", "8", "px")
        VX_PIXEL("wy", "16", "24", "py")
        "incq %[i]\n\t"
        "cmpq %[n], %[i]\n\t"
        "jne 1b\n\t"
        : [i] "+r"(i), [bad] "+r"(bad)
        : [k] "r"(&k), [n] "r"(n), [m] "r"(&map), [px] "r"(px), [py] "r"(py),
          [wx] "i"(offsetof(Chunk, wx)), [wy] "i"(offsetof(Chunk, wy)),
          [whole] "i"(offsetof(Chunk, whole))
        : "rax", "rcx", "rdx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)",
          "st(5)", "st(6)", "st(7)");
    return (bad >> 63) == 0;
}
#undef VX_PIXEL

// The pixels of `count` positions, computed without checks; false when any
// of them would fault or may not be had this way (then none may be used).
bool project_all(const Vec3* pos, std::size_t count, const ViewRotation& rot,
                 const View& view, const TScreenMap& map, std::int32_t* px,
                 std::int32_t* py)
{
    static_assert(sizeof(Vec3) == 24);
    Chunk k;
    bool ok = true;
    for (std::size_t at = 0; at < count; at += chunk) {
        const std::size_t n = std::min(chunk, count - at);
        const Vec3* p = pos + at;
        turn(&p->y, sizeof(Vec3), &p->z, sizeof(Vec3), k.y1, k.z1, n, rot.cos_a, rot.sin_a);
        turn(&p->x, sizeof(Vec3), k.z1, sizeof(double), k.x1, k.z2, n, rot.cos_b, rot.sin_b);
        turn(k.x1, sizeof(double), k.y1, sizeof(double), k.x2, k.y2, n, rot.cos_c, rot.sin_c);
        divide(k, n, view.xs, view.ys);
        for (std::size_t i = 0; i < n; ++i)
            ok &= __builtin_isfinite(k.z2[i]);
        ok &= pixels(k, n, map, px + at, py + at);
    }
    return ok;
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
            if (fast_) {
                draw_step_fast(at);
            } else {
                moved_ = 0;
                for (std::int32_t j : active_)
                    draw_body(j, pos, at++);
            }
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

    // draw_body for every active body, from pixels that were had without a
    // fault; everything it reads is held in locals, as the surface's calls
    // cannot change it.
    void draw_step_fast(std::size_t& at)
    {
        const std::int32_t w = w_, h = h_;
        std::int32_t* const cols = cols_.data();
        std::int32_t* const rows = rows_.data();
        const std::int32_t* const px = px_.data() + at;
        const std::int32_t* const py = py_.data() + at;
        const std::int32_t* const active = active_.data();
        const std::size_t n = active_.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::int32_t j = active[k];
            const std::int32_t x0 = cols[j], y0 = rows[j], x = px[k], y = py[k];
            cols[j] = x;
            rows[j] = y;
            if (inside(x0, y0, w, h)) {
                surface_.select_trail(j);
                surface_.move_to(x0, y0);
                if (inside(x, y, w, h))
                    surface_.line_to(x, y);
            }
        }
        at += n;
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
        pixel(pos[at], x, y);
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
