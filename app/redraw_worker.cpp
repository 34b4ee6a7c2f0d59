// SPDX-License-Identifier: MIT
#include "app/redraw_worker.h"

#include "draw/trail_colours.h"
#include "sim/fp.h"
#include "sim/out_of_memory.h"
#include "sim/redraw.h"

namespace vx {

namespace {

// Draws kept paths into images on one background thread, with one slot for a waiting request and
// one for a finished picture, both under the mutex. request() fills the first slot, work() empties
// it, draws without the lock and leaves the picture in the second, then calls ready_ so that the
// owner can take() it. Ids rise by one a request; cancel() raises cut_ to the latest id, which
// stops the drawing through Staleness and also keeps its result from being stored.
class Staleness : public RunObserver {
public:
    explicit Staleness(const std::function<bool()>& keep_going) : keep_going_(keep_going) {}
    bool keep_going(const RunProgress&) override { return keep_going_(); }

private:
    const std::function<bool()>& keep_going_;
};

} // namespace

QImage grey_image(const Raster& r)
{
    if (r.width() == 0 || r.height() == 0)
        return QImage();
    // The raster's rows are exactly width() bytes long.
    return QImage(r.pixels(), r.width(), r.height(), r.width(), QImage::Format_Grayscale8).copy();
}

QImage ink_image(const Raster& r)
{
    if (r.width() == 0 || r.height() == 0)
        return QImage();
    // Wraps the raster's own bytes as colour indices; the conversion at the end gives the result
    // pixels of its own, so it may outlive `r`.
    QImage image(r.pixels(), r.width(), r.height(), r.width(), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int ink = 0; ink < 256; ++ink) {
        const TrailColour c = ink_colour(static_cast<std::uint8_t>(ink));
        table.push_back(qRgb(c.r, c.g, c.b));
    }
    image.setColorTable(table);
    return image.convertToFormat(QImage::Format_RGB32);
}

RedrawWorker::RedrawWorker(std::function<void()> ready) : ready_(std::move(ready))
{
    thread_ = std::thread([this] { work(); });
}

RedrawWorker::~RedrawWorker()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queued_.reset();
        // Makes the redraw under way stale, so that join() need not wait for all of it.
        cut_.store(latest_.load());
    }
    wake_.notify_one();
    thread_.join();
}

std::uint64_t RedrawWorker::request(Request r)
{
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        // fetch_add returns the old value, so the first id is 1 and passes the initial cut_ of 0.
        id = latest_.fetch_add(1) + 1;
        queued_ = std::move(r);
        queued_id_ = id;
    }
    wake_.notify_one();
    return id;
}

void RedrawWorker::cancel()
{
    std::lock_guard lock(mutex_);
    queued_.reset();
    done_.reset();
    // With 5 as the latest id, a running request 5 fails 5 > 5 and stops, while the next one, 6,
    // passes.
    cut_.store(latest_.load());
}

std::shared_ptr<RedrawWorker::Picture> RedrawWorker::take()
{
    std::lock_guard lock(mutex_);
    return std::move(done_);
}

RedrawWorker::Picture RedrawWorker::draw(const Request& r, const std::function<bool()>& keep_going)
{
    Picture p;
    p.view = r.view;
    p.colours = r.colours;
    p.raster = Raster(r.width, r.height);
    p.raster.set_body_inks(r.colours);
    Staleness observer(keep_going);
    // A fault becomes text and `complete` stays true; the raster keeps what was drawn before it.
    try {
        p.complete = redraw(*r.path, r.view, p.raster, &observer).complete;
    } catch (const FloatingPointError& e) {
        p.fault = e.what();
    } catch (const OutOfMemoryError& e) {
        p.fault = e.what();
    }
    p.image = r.colours ? ink_image(p.raster) : grey_image(p.raster);
    return p;
}

void RedrawWorker::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || queued_; });
        if (stop_)
            return;
        const Request r = std::move(*queued_);
        const std::uint64_t id = queued_id_;
        queued_.reset();
        lock.unlock();
        const std::function<bool()> wanted = [this, id] { return id > cut_.load(); };
        auto p = std::make_shared<Picture>(draw(r, wanted));
        p->id = id;
        lock.lock();
        // Asked again under the lock, as cancel() may have come after the last step drawn; its
        // reset of done_ can then not be undone here.
        if (wanted()) {
            done_ = std::move(p);
            // ready_ runs unlocked, so it may call take() or request() without a deadlock.
            lock.unlock();
            ready_();
            lock.lock();
        }
    }
}

} // namespace vx
