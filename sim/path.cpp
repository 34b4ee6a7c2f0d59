// SPDX-License-Identifier: MIT
#include "sim/path.h"

#include <algorithm>
#include <new>
#include <utility>

#include "sim/projection.h"

namespace vx {

View view_of(const SystemState& s) { return View{s.xs, s.ys, s.ox, s.oy, s.oz}; }

namespace {
// A block holds at most this many positions and steps (about 0.85 MB), so
// growing never copies. Each block is made for the bodies that move when it
// starts, so that the budget pays for the positions kept: 8192 steps of up
// to 4 bodies, fewer steps of more.
constexpr std::size_t block_positions = std::size_t{1} << 15;
constexpr std::size_t block_steps = std::size_t{1} << 13;
} // namespace

// Watches one run and copies the positions of its active bodies after every
// step, and of the bodies that moved in a step a fault cut short.
class PathKeeper : public RunObserver {
public:
    PathKeeper(const SystemState& s, std::int32_t width, std::int32_t height, RunObserver* forward,
               std::size_t budget)
        : s_(s), width_(width), height_(height), forward_(forward), budget_(budget)
    {
        const auto n = static_cast<std::size_t>(std::max(s.body_count, 0));
        path_.bytes_ = n * (sizeof(Vec3) + sizeof(std::int32_t));
        if (path_.bytes_ > budget_) {
            drop();
            return;
        }
        try {
            path_.initial_.reserve(n);
            path_.active_.reserve(n);
        } catch (const std::bad_alloc&) {
            drop();
            return;
        }
        for (std::int32_t i = 0; i < s.body_count; ++i) {
            path_.initial_.push_back(s.bodies[i].pos0);
            if (s.bodies[i].active)
                path_.active_.push_back(i);
        }
        active_ = path_.active_;
    }

    bool keep_going(const RunProgress& p) override
    {
        if (keeping_) {
            path_.total_ = p.total;
            keep_step(p);
        }
        return forward_ ? forward_->keep_going(p) : true;
    }

    const std::atomic<bool>* stop_flag() const override
    {
        return forward_ ? forward_->stop_flag() : nullptr;
    }

    void step_cut_short(const RunProgress& p, std::int32_t body) override
    {
        if (keeping_) {
            path_.total_ = p.total;
            keep_cut(body);
        }
        if (forward_)
            forward_->step_cut_short(p, body);
    }

    KeptPath finish(const RunResult& r)
    {
        if (keeping_)
            path_.end_ = r.cancelled ? KeptPath::End::cancelled : KeptPath::End::whole_run;
        return std::move(path_);
    }

    KeptPath finish(const FloatingPointError& e)
    {
        if (keeping_) {
            // Without a cut step the fault came from the map or the first
            // pixels, which only the view computes.
            path_.end_ = path_.cut_ < 0 || cut_by_view_ ? KeptPath::End::view_fault
                                                        : KeptPath::End::motion_fault;
            path_.fault_ = e.fault();
            path_.fault_message_ = e.what();
        }
        return std::move(path_);
    }

    KeptPath finish_other()
    {
        path_ = KeptPath();
        return std::move(path_);
    }

private:
    // Room for `count` more positions in the last block, which must also
    // have room for one more step; false when the budget is spent. A new
    // block takes whole steps of `count` positions.
    bool make_room(std::size_t count)
    {
        if (!path_.blocks_.empty()) {
            const KeptPath::Block& b = path_.blocks_.back();
            if (b.pos.size() + count <= b.pos.capacity() && b.elapsed.size() < b.elapsed.capacity())
                return true;
        }
        const std::size_t steps = std::clamp<std::size_t>(
            block_positions / std::max<std::size_t>(count, 1), 1, block_steps);
        const std::size_t cap = steps * count;
        const std::size_t bytes = cap * sizeof(Vec3) + steps * sizeof(double);
        if (path_.bytes_ + bytes > budget_)
            return drop();
        try {
            KeptPath::Block b;
            b.first_step = path_.steps_ + 1;
            b.pos.reserve(cap);
            b.elapsed.reserve(steps);
            path_.blocks_.push_back(std::move(b));
        } catch (const std::bad_alloc&) {
            return drop();
        }
        path_.bytes_ += bytes;
        return true;
    }

    bool drop()
    {
        path_ = KeptPath();
        path_.end_ = KeptPath::End::over_budget;
        keeping_ = false;
        return false;
    }

    void keep_step(const RunProgress& p)
    {
        if (!make_room(active_.size()))
            return;
        KeptPath::Block& b = path_.blocks_.back();
        const TBody* bodies = s_.bodies.data();
        for (std::int32_t j : active_)
            b.pos.push_back(bodies[j].pos);
        b.elapsed.push_back(p.elapsed);
        path_.positions_ += active_.size();
        ++path_.steps_;
        // A body switched off in this step moved and was drawn in it.
        const auto off = [&](std::int32_t j) {
            if (bodies[j].active)
                return false;
            path_.switch_offs_.push_back({path_.steps_, j});
            return true;
        };
        active_.erase(std::remove_if(active_.begin(), active_.end(), off), active_.end());
    }

    void keep_cut(std::int32_t body)
    {
        const auto end = std::lower_bound(active_.begin(), active_.end(), body);
        const auto count = static_cast<std::size_t>(end - active_.begin());
        // The cut step's positions go after the last whole step; no step
        // time is kept for it, but the block needs room as for a step.
        if (!make_room(count))
            return;
        KeptPath::Block& b = path_.blocks_.back();
        const TBody* bodies = s_.bodies.data();
        for (auto it = active_.begin(); it != end; ++it)
            b.pos.push_back(bodies[*it].pos);
        path_.positions_ += count;
        path_.cut_ = body;
        // The last body that moved faulted in its projection exactly when
        // the run's own view faults on its position; otherwise the fault
        // came after it, from the motion.
        if (count > 0)
            cut_by_view_ = own_view_faults(b.pos.back());
    }

    bool own_view_faults(const Vec3& pos) const
    {
        try {
            TScreenMap map;
            setup_screen_map(map, 0, 0, width_, height_, 0.0, 0.0, s_.xs, s_.ys);
            TBody b;
            b.pos = pos;
            double wx, wy;
            project_body(make_view_rotation(s_.ox, s_.oy, s_.oz), b, s_.xs, s_.ys, wx, wy);
            std::int32_t px, py;
            to_pixel(map, wx, wy, px, py);
        } catch (const FloatingPointError&) {
            return true;
        }
        return false;
    }

    const SystemState& s_;
    std::int32_t width_, height_;
    RunObserver* forward_;
    std::size_t budget_;
    KeptPath path_;
    std::vector<std::int32_t> active_; // active at the start of the next step
    bool keeping_ = true;
    bool cut_by_view_ = false;
};

RunResult run_keeping_path(SystemState& s, DrawSurface& surface, KeptPath& path,
                           RunObserver* observer, std::size_t budget, const StepOptions& options)
{
    path = KeptPath();
    PathKeeper keeper(s, surface.width(), surface.height(), observer, budget);
    RunResult r;
    try {
        r = run_simulation(s, surface, &keeper, options);
    } catch (const FloatingPointError& e) {
        path = keeper.finish(e);
        throw;
    } catch (...) {
        path = keeper.finish_other();
        throw;
    }
    path = keeper.finish(r);
    return r;
}

} // namespace vx
