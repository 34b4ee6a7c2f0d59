// SPDX-License-Identifier: MIT
// One run of the simulation on a worker thread, drawing into a raster of
// its own so that the window stays alive, and keeping its path so that the
// window can draw it again under other views. The worker reaches the raster
// only through this object's drawing operations, each of which holds the
// lock; the window copies the picture under the same lock. The window
// leaves the system state alone from the start of a session until
// finished() is true, and the worker never waits on the window. The
// worker calls the session's `ended` function once, on its own thread,
// right after finished() has become true.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <QImage>

#include "draw/raster.h"
#include "sim/path.h"
#include "sim/run.h"

namespace vx {

class RunSession : private DrawSurface, private RunObserver {
public:
    // Starts the run at once on a raster of width x height pixels; `ended`
    // is called on the worker's thread when the run has ended. The path is
    // kept within `budget` bytes.
    RunSession(SystemState& state, std::int32_t width, std::int32_t height,
               std::function<void()> ended, std::size_t budget = default_path_budget);
    // Stops a run still going at its next step and waits for it.
    ~RunSession() override;
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Asks the run to stop after the step it is doing; what it drew stays.
    void cancel() { cancel_.store(true); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Share of the simulated time done, 0 .. 1.
    double fraction() const { return fraction_.load(std::memory_order_relaxed); }
    std::uint64_t steps_done() const { return steps_done_.load(std::memory_order_relaxed); }

    // A copy of the picture if it changed since the last call.
    std::optional<QImage> take_changed_picture();
    QImage picture() const;

    // Waits for the worker and rethrows what ended the run, if anything.
    RunResult finish();

    // Once finished(): the run's path (waiting for the worker), its picture,
    // and the system and view it started from (view() before take_start()).
    KeptPath take_path();
    Raster raster() const;
    SystemState take_start() { return std::move(start_); }
    View view() const { return view_of(start_); }

private:
    void repaint_now() override;
    std::int32_t width() const override { return raster_.width(); }
    std::int32_t height() const override { return raster_.height(); }
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;
    bool keep_going(const RunProgress& progress) override;
    // A stop takes effect before the next body, even inside a long step.
    const std::atomic<bool>* stop_flag() const override { return &cancel_; }

    QImage copy_locked() const;

    SystemState start_;
    Raster raster_;
    KeptPath path_;
    mutable std::mutex mutex_;
    bool changed_ = true; // guarded by mutex_
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::atomic<double> fraction_{0};
    std::atomic<std::uint64_t> steps_done_{0};
    RunResult result_;
    std::exception_ptr error_;
    std::function<void()> ended_;
    std::thread worker_; // last: starts once everything above exists
};

} // namespace vx
