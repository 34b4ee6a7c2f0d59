// SPDX-License-Identifier: MIT
#include "app/run_session.h"

namespace vx {

// Runs one simulation on a thread of its own while the owner reads progress and pictures. The
// start state is copied before the thread exists; the worker then draws through the overrides
// under mutex_, reports through keep_going() and leaves its result or exception before setting
// finished_ and calling ended_. finish() and take_path() join the worker first, so they read its
// results without the lock.
RunSession::RunSession(SystemState& state, std::int32_t width, std::int32_t height,
                       std::function<void()> ended, std::size_t budget)
    : start_(copy_state(state)), raster_(width, height), ended_(std::move(ended))
{
    worker_ = std::thread([this, &state, budget] {
        try {
            result_ = run_keeping_path(state, *this, path_, this, budget);
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is kept for
            // finish() to rethrow.
            error_ = std::current_exception();
        }
        // Pairs with the acquire in finished(): whoever reads true also sees the result, the error
        // and the path.
        finished_.store(true, std::memory_order_release);
        if (ended_)
            ended_();
    });
}

RunSession::~RunSession()
{
    cancel();
    if (worker_.joinable())
        worker_.join();
}

void RunSession::repaint_now()
{
    std::lock_guard lock(mutex_);
    raster_.repaint_now();
    changed_ = true;
}

void RunSession::move_to(std::int32_t x, std::int32_t y)
{
    std::lock_guard lock(mutex_);
    // Moving the pen does not mark the picture as changed.
    raster_.move_to(x, y);
}

void RunSession::line_to(std::int32_t x, std::int32_t y)
{
    std::lock_guard lock(mutex_);
    raster_.line_to(x, y);
    changed_ = true;
}

bool RunSession::keep_going(const RunProgress& progress)
{
    fraction_.store(progress.fraction(), std::memory_order_relaxed);
    steps_done_.store(progress.steps_done, std::memory_order_relaxed);
    return !cancel_.load(std::memory_order_relaxed);
}

QImage RunSession::copy_locked() const
{
    if (raster_.width() == 0 || raster_.height() == 0)
        return QImage();
    // The raster's rows are exactly width() bytes long.
    return QImage(raster_.pixels(), raster_.width(), raster_.height(), raster_.width(),
                  QImage::Format_Grayscale8)
        .copy();
}

std::optional<QImage> RunSession::take_changed_picture()
{
    std::lock_guard lock(mutex_);
    if (!changed_)
        return std::nullopt;
    // Cleared under the same lock as the copy, so a line drawn afterwards is reported by the next
    // call.
    changed_ = false;
    return copy_locked();
}

QImage RunSession::picture() const
{
    std::lock_guard lock(mutex_);
    return copy_locked();
}

KeptPath RunSession::take_path()
{
    if (worker_.joinable())
        worker_.join();
    // Moves the path out, so it can be had only once.
    return std::move(path_);
}

Raster RunSession::raster() const
{
    std::lock_guard lock(mutex_);
    return raster_;
}

RunResult RunSession::finish()
{
    if (worker_.joinable())
        worker_.join();
    if (error_)
        std::rethrow_exception(error_);
    return result_;
}

} // namespace vx
