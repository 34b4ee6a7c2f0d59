// SPDX-License-Identifier: MIT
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
    // The vectors come back as references into the path, so the path must outlive the redraw and
    // stay unchanged during it.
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
    // Strict on both sides: with w = 640 the columns 1 to 639 count, while 0 and 640 do not.
    return 0 < x && x < w && 0 < y && y < h;
}

// One redraw: the run's loop over kept positions instead of physics.
class Redrawer {
public:
    Redrawer(const KeptPath& path, const View& view, DrawSurface& surface, RunObserver* observer)
        : path_(path), view_(view), surface_(surface), observer_(observer)
    {}

    // Call once per object: result_, progress_ and next_off_ carry on from block to block and are
    // not reset here.
    RedrawResult draw()
    {
        surface_.repaint_now();
        w_ = surface_.width();
        h_ = surface_.height();
        // The drawing area shows a world xs wide and ys high, centred on the origin. This may
        // fault, and comes before the arrays are sized, as in the run, so the same error wins when
        // both would fail.
        setup_screen_map(map_, 0, 0, w_, h_, 0.0, 0.0, view_.xs, view_.ys);

        const std::vector<Vec3>& initial = PathReader::initial(path_);
        const auto& blocks = PathReader::blocks(path_);
        std::size_t scratch = 0;
        // px_ and py_ are sized once for the largest block and then reused by each block in turn.
        for (const auto& b : blocks)
            scratch = std::max(scratch, b.pos.size());
        try {
            cols_.resize(initial.size());
            rows_.resize(initial.size());
            px_.resize(scratch);
            py_.resize(scratch);
            // A copy, because bodies are erased from it as they switch off while the path stays
            // const.
            active_ = PathReader::active(path_);
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryError();
        }

        rot_ = make_view_rotation(view_.ox, view_.oy, view_.oz);
        // A fault in a first pixel leaves without step_cut_short, since no step has begun; the run
        // does the same.
        for (std::size_t i = 0; i < initial.size(); ++i)
            pixel(initial[i], cols_[i], rows_[i]);

        progress_.total = PathReader::total(path_);
        try {
            for (const auto& b : blocks) {
                // A cancelled redraw returns here, before the path's end is looked at, so complete
                // keeps its initial true.
                if (!draw_block(b, &b == &blocks.back()))
                    return result_;
            }
        } catch (const FloatingPointError&) {
            // progress_ still describes the last whole step, while moved_ counts into the step
            // that faulted.
            if (observer_)
                observer_->step_cut_short(progress_, moved_);
            throw;
        }
        switch (path_.end()) {
            // The kept fault is raised only after the last block, once the bodies that moved
            // before it have been drawn.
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
        // Places the whole block ahead, including any cut step. On false the block is drawn body
        // by body with checks, so that a fault surfaces at its own body, after the drawing that
        // precedes it.
        fast_ = pixels_unchecked(b.pos.data(), b.pos.size(), rot_, view_.xs, view_.ys, map_,
                                 px_.data(), py_.data());
        const Vec3* pos = b.pos.data();
        // Positions lie step after step, one for each active body in active_ order. With three
        // active bodies, step one reads 0 to 2; if one then switches off, step two reads 3 and 4.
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
            // Inactive bodies count as finished too, so this is the number of all bodies, not the
            // last active index plus one.
            moved_ = static_cast<std::int32_t>(cols_.size());
            ++result_.steps;
            progress_.steps_done = result_.steps;
            progress_.elapsed = elapsed;
            if (observer_ && !observer_->keep_going(progress_)) {
                result_.cancelled = true;
                return false;
            }
            // A switch-off takes effect after its step is drawn, so the next step has no position
            // for that body. The list must be in step order, as an entry that does not match holds
            // back those behind it, and the body must still be in active_, since erasing end() is
            // undefined.
            for (; next_off_ < offs.size() && offs[next_off_].step == result_.steps; ++next_off_)
                active_.erase(std::find(active_.begin(), active_.end(), offs[next_off_].body));
        }
        const std::int32_t cut = PathReader::cut(path_);
        // A negative cut means no step was cut. Otherwise the bodies below cut had moved, and
        // their positions follow the last whole step's in the last block.
        if (last && cut >= 0) {
            moved_ = 0;
            for (std::int32_t j : active_) {
                // Stopping early relies on active_ being in ascending order, which erase
                // preserves.
                if (j >= cut)
                    break;
                draw_body(j, pos, at++);
            }
            // Inactive bodies below the cut count as well: with cut 3 and active bodies 0 and 3,
            // only body 0 is drawn but moved_ becomes 3. The step is not added to result_.steps.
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
            // Pixels are indexed by place in active_, but cols and rows by body number; the two
            // drift apart once a body is inactive.
            const std::int32_t x0 = cols[j], y0 = rows[j], x = px[k], y = py[k];
            // Stored even when outside the area, because the next step's line starts from here.
            cols[j] = x;
            rows[j] = y;
            if (inside(x0, y0, w, h)) {
                // A trail that leaves the area still gets select_trail and move_to, just without
                // line_to, matching draw_body.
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
        // Set before the projection, so a fault in body j reports it as moved.
        moved_ = j + 1;
        const std::int32_t x0 = cols_[j], y0 = rows_[j];
        const bool was_inside = inside(x0, y0, w_, h_);
        // These calls come before pixel(), which may fault: the surface has then already received
        // them, as it has in the run.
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
        // Only pos is filled in, which is all that project_body reads.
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
    // Index of the first switch-off not yet applied; it carries over between blocks.
    std::size_t next_off_ = 0;
    bool fast_ = false;
    // Bodies below this index have finished moving in the current step; step_cut_short receives
    // it.
    std::int32_t moved_ = 0;
    RunProgress progress_;
    RedrawResult result_;
};

} // namespace

RedrawResult redraw(const KeptPath& path, const View& view, DrawSurface& surface,
                    RunObserver* observer)
{
    // Other early ends, such as a cancelled run, go on to draw what was kept, and draw() marks
    // them incomplete afterwards.
    if (path.end() == KeptPath::End::none || path.end() == KeptPath::End::over_budget) {
        RedrawResult r;
        r.complete = false;
        return r;
    }
    return Redrawer(path, view, surface, observer).draw();
}

} // namespace vx
