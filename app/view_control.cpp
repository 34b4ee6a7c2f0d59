// SPDX-License-Identifier: MIT
#include "app/view_control.h"

#include <cmath>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "app/drawing_area.h"
#include "app/picture_menu.h"
#include "app/run_session.h"
#include "draw/svg_trails.h"
#include "io/atomic_file.h"
#include "io/picture.h"
#include "sim/fp.h"
#include "sim/out_of_memory.h"
#include "sim/redraw.h"
#include "sim/system_edits.h"
#include "text/number_text.h"
#include "ui/exact_text.h"
#include "ui/prompts.h"

namespace vx {

namespace {

// Turns mouse gestures into new view values and gets the picture for them from the kept path or,
// failing that, from a new run. A gesture writes the edits, follow() asks the worker for a redraw,
// arrived() shows it, and settle() decides after the gesture whether that picture will do.
// follow() reads the state, so a change of an edit's text must have reached the state by then.
// settle_due_ marks a gesture not yet judged, and asked_ differs from shown_ while a redraw is
// outstanding.
constexpr int pixels_a_degree = 2;
constexpr double closer = 0.8, farther = 1.25;

std::int32_t wrapped(std::int64_t degrees)
{
    // The remainder of a negative number is negative in C++, hence the second 360. 190 gives 10
    // and so -170; -190 gives 350 and so 170; 180 becomes -180.
    const std::int64_t r = ((degrees + 180) % 360 + 360) % 360;
    return static_cast<std::int32_t>(r - 180);
}

// A "%.3e" text and the value it reads as.
void write_four_digits(QLineEdit& edit, double value)
{
    // The number is read back from its rounded text, so the two agree: 0.123456 goes on as 0.1235.
    const std::string text = view_edit_text(value);
    write_real(edit, text, text_to_float(text));
}

} // namespace

ViewControl::ViewControl(DrawingArea* area, ViewEdits edits, SystemState& state, Prompts& prompts,
                         std::function<void()> start_run)
    : QObject(area), area_(area), edits_(edits), state_(state), prompts_(prompts),
      start_run_(std::move(start_run))
{
    setObjectName(QStringLiteral("view_control"));
    menu_ = new PictureMenu(*this, prompts, area);
    connect(area, &DrawingArea::drag_started, this, &ViewControl::drag_started);
    connect(area, &DrawingArea::dragged, this, &ViewControl::dragged);
    connect(area, &DrawingArea::drag_ended, this, &ViewControl::drag_ended);
    connect(area, &DrawingArea::wheeled, this, &ViewControl::wheeled);
    connect(area, &DrawingArea::double_clicked, this, &ViewControl::restore_view);
    connect(area, &DrawingArea::menu_asked, this, &ViewControl::show_menu);
    // The callback comes on the worker's thread; the queued call moves arrived() to the thread
    // this object lives on.
    worker_ = std::make_unique<RedrawWorker>([this] {
        QMetaObject::invokeMethod(
            this, [this] { arrived(); }, Qt::QueuedConnection);
    });
}

// Joins the worker's thread while this object is still whole, since its callback uses it.
ViewControl::~ViewControl() { worker_.reset(); }

void ViewControl::run_started()
{
    running_ = true;
    drag_.reset();
    settle_due_ = false;
    worker_->cancel();
    // Cancelled redraws never arrive, so the latest id counts as shown; otherwise redraw_pending()
    // would stay true.
    asked_ = shown_ = worker_->latest();
    menu_->update_actions();
}

void ViewControl::run_ended(RunSession& session)
{
    running_ = false;
    // Read before take_start() below moves the start state out of the session.
    const View view = session.view();
    kept_.emplace(KeptRun{std::make_shared<const KeptPath>(session.take_path()),
                          session.take_start(), view, session.raster()});
    picture_ = Shown{kept_->view, kept_->raster};
    shown_complete_ = true;
    shown_fault_.clear();
    menu_->update_actions();
    // The run itself draws without body inks, so the colours need a redraw.
    if (colours_ && can_redraw())
        ask(kept_->view);
}

bool ViewControl::can_redraw() const
{
    if (!kept_)
        return false;
    const KeptPath::End end = kept_->path->end();
    return end != KeptPath::End::over_budget && end != KeptPath::End::none;
}

bool ViewControl::path_over_budget() const
{
    return kept_ && kept_->path->end() == KeptPath::End::over_budget;
}

bool ViewControl::path_stands_for_run() const
{
    return can_redraw() && same_motion(kept_->start, state_);
}

bool ViewControl::redraw_pending() const { return asked_ != shown_; }

void ViewControl::drag_started(QPoint at)
{
    if (running_ || !kept_)
        return;
    // Keeps the angles at the press. Each move is reckoned from them, so the halves lost in
    // dividing pixels by two do not add up over a drag.
    drag_ = Drag{at, state_.ox, state_.oy};
}

void ViewControl::dragged(QPoint at)
{
    if (!drag_)
        return;
    const QPoint moved = at - drag_->from;
    // From ox = 0, 10 pixels down give -5; from oy = 178, 10 pixels to the right give 183, wrapped
    // to -177.
    const std::int32_t ox = wrapped(std::int64_t{drag_->ox} - moved.y() / pixels_a_degree);
    const std::int32_t oy = wrapped(std::int64_t{drag_->oy} + moved.x() / pixels_a_degree);
    if (ox == state_.ox && oy == state_.oy)
        return;
    write_angles(ox, oy);
    settle_due_ = true;
    follow();
}

void ViewControl::drag_ended(QPoint at)
{
    if (!drag_)
        return;
    // The release point counts as a last move. It needs drag_ still set, while settle() does
    // nothing until drag_ is reset.
    dragged(at);
    drag_.reset();
    settle();
}

void ViewControl::wheeled(int delta)
{
    if (running_ || !kept_ || drag_)
        return;
    // A notch is 120 units, and finer wheels send less at a time: two events of 60 make one notch,
    // and -150 makes one notch back with -30 carried over.
    wheel_rest_ += delta;
    const int notches = wheel_rest_ / 120;
    wheel_rest_ %= 120;
    if (notches == 0)
        return;
    double factor = 1;
    // Three notches away from the user give 0.8 * 0.8 * 0.8 = 0.512.
    for (int i = 0; i < std::abs(notches); ++i)
        factor *= notches > 0 ? closer : farther;
    write_four_digits(*edits_.xs, state_.xs * factor);
    write_four_digits(*edits_.ys, state_.ys * factor);
    settle_due_ = true;
    follow();
    settle();
}

void ViewControl::write_angles(std::int32_t ox, std::int32_t oy)
{
    edits_.ox->setText(to_qstring(int_to_text(ox)));
    edits_.oy->setText(to_qstring(int_to_text(oy)));
}

void ViewControl::follow()
{
    // When the path does not fit the state, the old picture stays until settle() starts a run.
    if (path_stands_for_run())
        ask(view_of(state_));
}

void ViewControl::ask(const View& view)
{
    asked_ = worker_->request({kept_->path, view, area_->width(), area_->height(), colours_});
}

void ViewControl::arrived()
{
    const std::shared_ptr<RedrawWorker::Picture> p = worker_->take();
    // Nothing is left to take when cancel() dropped the picture after the call was queued, or when
    // an earlier call already took a newer one.
    if (running_ || !p)
        return;
    shown_ = p->id;
    shown_complete_ = p->complete;
    shown_fault_ = p->fault;
    show(Shown{p->view, std::move(p->raster), p->colours}, p->image);
    settle();
}

void ViewControl::show(const Shown& shown, const QImage& image)
{
    picture_ = shown;
    area_->set_picture(image);
}

void ViewControl::settle()
{
    if (!settle_due_ || drag_ || running_)
        return;
    // Tested before the pending redraw, as a path that no longer fits the state makes waiting for
    // its picture pointless.
    if (!path_stands_for_run()) {
        settle_due_ = false;
        start_run_();
        return;
    }
    // settle_due_ stays set here, so arrived() brings the decision back with the picture.
    if (redraw_pending())
        return;
    // Cleared before the calls below, so that a settle() reached from within them finds nothing
    // due.
    settle_due_ = false;
    // A run the user stopped is shown as far as it went under the new view;
    // any other path that could not draw it all gives way to a real run.
    if (!shown_complete_ && kept_->path->end() != KeptPath::End::cancelled)
        start_run_();
    else if (!shown_fault_.empty())
        prompts_.error_box(to_qstring(shown_fault_ + "."));
}

void ViewControl::restore_view()
{
    if (running_ || !kept_)
        return;
    drag_.reset();
    settle_due_ = false;
    write_real(*edits_.xs, view_edit_text(kept_->view.xs), kept_->view.xs);
    write_real(*edits_.ys, view_edit_text(kept_->view.ys), kept_->view.ys);
    edits_.ox->setText(to_qstring(int_to_text(kept_->view.ox)));
    edits_.oy->setText(to_qstring(int_to_text(kept_->view.oy)));
    edits_.oz->setText(to_qstring(int_to_text(kept_->view.oz)));
    // Without this a redraw asked for by the abandoned gesture could still arrive and replace the
    // restored view.
    worker_->cancel();
    asked_ = shown_ = worker_->latest();
    shown_complete_ = true;
    shown_fault_.clear();
    // Drawn again for the drawing area's size as it is now; a path without
    // positions leaves the run's own picture.
    if (can_redraw())
        ask(kept_->view);
    else
        show(Shown{kept_->view, kept_->raster}, grey_image(kept_->raster));
}

void ViewControl::set_colours(bool on)
{
    colours_ = on;
    // The choice is only remembered here; run_ended() applies it to the run's picture.
    if (running_ || !picture_)
        return;
    // Redraws under the view of the picture on show, which may differ from the edits. Without a
    // usable path only switching off has an effect, and it shows the raster already held.
    if (can_redraw())
        ask(picture_->view);
    else if (!on)
        area_->set_picture(grey_image(picture_->raster));
}

void ViewControl::save_png(const std::string& path) const
{
    // Raster, view and colours come from one record, so they belong together even if the edits
    // have changed since. Needs a picture, which the menu checks before it saves.
    write_picture(picture_->raster, path, picture_->view, picture_->colours);
}

// The picture's trails, drawn again from the kept path under its view, with
// the same operations as the CLI's --svg; a fault leaves what was drawn.
void ViewControl::save_svg(const std::string& path) const
{
    // Takes the shown raster's size, not the drawing area's present one, so the file has the
    // picture's proportions.
    SvgTrails svg(picture_->raster.width(), picture_->raster.height());
    try {
        redraw(*kept_->path, picture_->view, svg);
    } catch (const FloatingPointError&) {
    } catch (const OutOfMemoryError&) {}
    // Reached after a caught fault too, with the trails gathered up to then.
    write_file_atomically(path, svg.svg(picture_->colours), NewFileMode::readable);
}

void ViewControl::copy_picture() const { QGuiApplication::clipboard()->setImage(area_->picture()); }

void ViewControl::show_menu(QPoint global)
{
    if (!running_)
        menu_->show_at(global);
}

} // namespace vx
