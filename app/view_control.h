// SPDX-License-Identifier: MIT
// Turning and zooming the picture of the last run with the mouse. A drag on
// the drawing area turns the view by whole degrees, the wheel zooms, a
// double click restores the view the run was made with; every change is
// written into the view edits, so the edits always say what is shown and a
// run started afterwards draws the same picture. The picture follows by
// redrawing the run's kept path off the GUI thread (app/redraw_worker.h).
//
// Which angles: the view turns about OX, then OY, then OZ. With oz = 0 the
// last turn is about OY, which is the screen's vertical axis, so a
// horizontal drag changes oy (2 pixels a degree, to the right: the near
// side moves right); a vertical drag changes ox (downwards: the near side
// moves down), a turn about a horizontal axis: the screen's own when oy = 0
// too. A turn about OZ (the line of sight) stays in its edit. The angles
// are kept in -180 .. 179.
//
// The wheel multiplies xs and ys together by 0.8 a notch away from the user
// (the eye comes closer), by 1.25 towards; both keep four digits, the
// value of their "%.3e" text.
//
// Invariant: the kept path is used only while the system (bodies, dt,
// steps) is the one the run started from; otherwise, or when the path is
// beyond its memory budget or ended before the run would under the new
// view, the end of the gesture starts a real run instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPoint>

#include "app/redraw_worker.h"
#include "draw/raster.h"
#include "sim/body.h"
#include "sim/path.h"

class QLineEdit;

namespace vx {

class DrawingArea;
class PictureMenu;
class Prompts;
class RunSession;

struct ViewEdits {
    QLineEdit* xs;
    QLineEdit* ys;
    QLineEdit* ox;
    QLineEdit* oy;
    QLineEdit* oz;
};

class ViewControl : public QObject {
    Q_OBJECT

public:
    // `start_run` starts a real run with the state as it stands; faults
    // and the menu's file dialogs go through `prompts`.
    ViewControl(DrawingArea* area, ViewEdits edits, SystemState& state, Prompts& prompts,
                std::function<void()> start_run);
    ~ViewControl() override;

    // The main window's runs: while one goes on the mouse changes nothing.
    void run_started();
    void run_ended(RunSession& session);

    // The picture's own parts, for the menu and the tests.
    bool running() const { return running_; }
    bool has_picture() const { return picture_.has_value(); }
    // The state the last run started from; null before the first.
    const SystemState* last_run_start() const { return kept_ ? &kept_->start : nullptr; }
    bool can_redraw() const; // the kept path has positions to draw
    // The last run's positions outgrew the memory kept for them.
    bool path_over_budget() const;
    // Whether a redraw asked for has not been shown yet.
    bool redraw_pending() const;

    // The menu's commands; the saves throw FileError.
    void save_png(const std::string& path) const;
    void save_svg(const std::string& path) const;
    void copy_picture() const;
    bool colours() const { return colours_; }
    void set_colours(bool on);
    void restore_view();

private:
    struct KeptRun {
        std::shared_ptr<const KeptPath> path;
        SystemState start;
        View view;
        Raster raster{0, 0};
    };
    struct Shown {
        View view;
        Raster raster{0, 0};
        bool colours = false; // drawn with each body's ink, as --colors draws
    };
    struct Drag {
        QPoint from;
        std::int32_t ox, oy;
    };

    void drag_started(QPoint at);
    void dragged(QPoint at);
    void drag_ended(QPoint at);
    void wheeled(int delta);
    void show_menu(QPoint global);

    // The kept path stands for a fresh run of the state as it is.
    bool path_stands_for_run() const;
    void follow();
    void ask(const View& view);
    void arrived();
    void show(const Shown& shown, const QImage& image);
    // Once a gesture is over and its picture is in: a real run where the
    // path could not draw it all, or the fault a run would raise.
    void settle();
    void write_angles(std::int32_t ox, std::int32_t oy);

    DrawingArea* area_;
    ViewEdits edits_;
    SystemState& state_;
    Prompts& prompts_;
    std::function<void()> start_run_;
    PictureMenu* menu_;

    std::optional<KeptRun> kept_;
    std::optional<Shown> picture_;
    std::optional<Drag> drag_;
    bool running_ = false;
    bool colours_ = false;
    bool settle_due_ = false; // a gesture changed the view
    int wheel_rest_ = 0;      // wheel steps short of a notch
    std::uint64_t asked_ = 0; // the latest redraw asked for
    std::uint64_t shown_ = 0; // the latest redraw shown
    bool shown_complete_ = true;
    std::string shown_fault_;
    std::unique_ptr<RedrawWorker> worker_; // last: its thread calls back into this
};

} // namespace vx
