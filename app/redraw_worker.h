// SPDX-License-Identifier: MIT
// Draws a kept path again under a view, on a thread of its own, so that the
// window stays alive while a large path is drawn. A redraw under way is
// finished even when newer ones are asked for, so that the picture follows a
// drag whose requests come faster than a redraw takes; of the requests that
// queued up meanwhile only the latest is drawn next. cancel() cuts short the
// one under way through its observer, and no picture asked for before it is
// ever delivered. Invariant: the worker
// reads a path only through the shared pointer of its request, so the
// window may drop or replace its own at any time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QImage>

#include "draw/raster.h"
#include "sim/path.h"

namespace vx {

// The raster as the drawing area shows it: 8-bit grey, or null when empty.
QImage grey_image(const Raster& r);
// A raster drawn with the trails' inks, in their colours on white.
QImage ink_image(const Raster& r);

class RedrawWorker {
public:
    struct Request {
        std::shared_ptr<const KeptPath> path;
        View view;
        std::int32_t width = 0, height = 0;
        bool colours = false; // each body's trail in its own colour
    };
    // A finished redraw: the black raster (the picture the CLI writes), the
    // picture to show, and how the redraw ended.
    struct Picture {
        std::uint64_t id = 0;
        View view;
        Raster raster{0, 0};
        bool colours = false; // the raster carries each body's ink
        QImage image;
        bool complete = true; // false: only a fresh run can draw the rest
        std::string fault;    // the fault that a fresh run raises too, or ""
    };

    // `ready` is called on the worker's thread whenever a picture is done;
    // take() then gives it.
    explicit RedrawWorker(std::function<void()> ready);
    ~RedrawWorker();
    RedrawWorker(const RedrawWorker&) = delete;
    RedrawWorker& operator=(const RedrawWorker&) = delete;

    // Queues the redraw in place of any other queued one; its id, from 1.
    std::uint64_t request(Request r);
    // Drops the queued redraw and the undelivered picture, and cuts short
    // the redraw going on.
    void cancel();
    // The latest id handed out.
    std::uint64_t latest() const { return latest_.load(); }
    // The newest picture done since the last take(), once; null when there
    // is none.
    std::shared_ptr<Picture> take();

    // Draws one request on the calling thread.
    static Picture draw(const Request& r, const std::function<bool()>& keep_going);

private:
    void work();

    std::function<void()> ready_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> queued_; // guarded by mutex_
    std::uint64_t queued_id_ = 0;   // guarded by mutex_
    std::shared_ptr<Picture> done_; // guarded by mutex_
    bool stop_ = false;             // guarded by mutex_
    std::atomic<std::uint64_t> latest_{0};
    std::atomic<std::uint64_t> cut_{0}; // requests up to this id are cancelled
    std::thread thread_;                // last: starts once everything above exists
};

} // namespace vx
