// SPDX-License-Identifier: MIT
// The main window f_main: the drawing area above a tool panel with the four
// command buttons and the five view edits. It owns the system state, which
// only the run's worker touches while a run is in progress; everything
// that could change the state takes no input meanwhile. It also owns the
// two dialogs, created hidden right after the window itself, and waits for
// the user through the prompts it is given (ui/prompts.h).
//
// Its components:
//   Panel1      the tool panel, 37 pixels high along the bottom edge
//   bvl         the drawing area's frame: the drawing area itself, filling
//               the client area above Panel1
//   btn_gensys  "Ustawienia": the settings flow
//   btn_run     "Zapuść w ruch!": a run
//   btn_open    "Wczytaj System": the open command, through opd
//   btn_save    "Zapisz System": the save command, through svd
//   opd, svd    the open and save file dialogs for system files (*.ssf),
//               Qt's own, keeping nothing between starts; svd asks before
//               it replaces a file
// The caption names the file last opened or saved; a system file dropped
// on the window opens as through opd.
//   Label1      "obszar obserwacji", with ed_xs: the observation area in m
//   Label2      "oddalenie", with ed_ys: the distance in m
//   Label6      "rot OX", with ed_ox: the rotation about x in degrees
//   Label3      "rot OY", with ed_oy: the rotation about y in degrees
//   Label4      "rot OZ", with ed_oz: the rotation about z in degrees
//   run_panel   over the drawing area's bottom-right corner, so that it is
//               seen at any width, while a run that has lasted half a
//               second goes on:
//     run_progress  the share of the simulated time done
//     run_info      the steps done and the time left
//     btn_cancel    "Przerwij" to stop the run
//   act_settings, act_run, act_open, act_save, act_stop, act_quit, act_help
//               the commands with their keys (F2; F5 and Ctrl+R; Ctrl+O;
//               Ctrl+S; Esc; Ctrl+Q; F1), also named in the hints
//   view_control  turning and zooming the picture with the mouse, and the
//               drawing area's menu (app/view_control.h)
//   f_lp        the settings dialog
//   f_dane      the body table
//   help        the help window
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "sim/body.h"
#include "sim/path.h"

class QAction;
class QDialog;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace vx {

class DrawingArea;
class HelpBox;
class Prompts;
class RunSession;
class Tf_dane;
class Tf_lp;
class ViewControl;

class Tf_main : public QWidget {
    Q_OBJECT

public:
    // The window waits for the user through `prompts`, which outlives it.
    explicit Tf_main(Prompts& prompts);
    ~Tf_main() override;

    // The system as it stands; during a run the worker is changing it.
    const SystemState& system() const { return state; }
    // Changes the system, as the dialogs or a file would, while no run is
    // in progress; returns whether it did.
    bool change_system(const std::function<void(SystemState&)>& change);
    // The memory a run may keep its path in, for turning its picture.
    void set_path_budget(std::size_t bytes) { path_budget = bytes; }

    // Starts a run on the drawing area's current size; returns at once.
    void start_run();
    bool run_in_progress() const { return session_ != nullptr; }
    // Asks the run in progress to stop after its current step.
    void cancel_run();

    // The open command once a file is chosen: read the file, refresh the
    // view edits, the settings dialog and the body table, name the file in
    // the caption. A file that cannot be read, or is not a regular file,
    // changes nothing and throws.
    void open_system(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The settings flow and its parts (settings dialog, body table).
    void edit_settings();
    void settings_to_dialog();
    void dialog_to_settings();
    void bodies_to_grid();
    void grid_to_bodies();

    // "Vexorbia v. <version> [5.XI.2k] – " and the notice.
    void set_caption(const QString& notice);
    void build_actions();
    void build_panel();
    void build_run_controls();
    void build_file_dialogs();
    void connect_handlers();
    // Shows a dialog modally, then gives the main window the keyboard
    // again, so that its keys work at once.
    void show_dialog(QDialog& dialog);
    void show_help();
    void place_run_panel();
    // Accepts a drop of a system file as a copy; false when it is refused.
    bool take_as_copy(QDropEvent* event) const;
    QString run_info_text(const QString& steps, const QString& seconds_left) const;
    void reserve_run_info_width();

    void FormCreate();
    void FormDestroy();
    void btn_gensysClick();
    void btn_runClick();
    void btn_saveClick();
    void btn_openClick();
    void ed_xsChange();
    void ed_ysChange();
    void ed_oxChange();
    void ed_oyChange();
    void ed_ozChange();

    void set_running(bool running);
    void run_tick();
    void run_ended(std::uint64_t run);
    void end_run();

    QFrame* Panel1;
    DrawingArea* bvl;
    QLineEdit* ed_xs;
    QLineEdit* ed_ys;
    QLabel* Label1;
    QLabel* Label2;
    QToolButton* btn_save;
    QToolButton* btn_open;
    QFileDialog* opd;
    QFileDialog* svd;
    QToolButton* btn_gensys;
    QToolButton* btn_run;
    QLabel* Label3;
    QLineEdit* ed_oy;
    QLabel* Label4;
    QLineEdit* ed_oz;
    QLabel* Label6;
    QLineEdit* ed_ox;
    QFrame* run_panel;
    QProgressBar* run_progress;
    QLabel* run_info;
    QPushButton* btn_cancel;
    QAction* act_settings;
    QAction* act_run;
    QAction* act_open;
    QAction* act_save;
    QAction* act_stop;
    QAction* act_quit;
    QAction* act_help;
    ViewControl* view_control;
    Tf_lp* f_lp;
    Tf_dane* f_dane;
    HelpBox* help;

    Prompts& prompts_;
    SystemState state;
    std::size_t path_budget = default_path_budget;
    std::unique_ptr<RunSession> session_;
    // Counts the runs started, so that the end of a run that the window
    // has already let go is not taken for the end of a later one.
    std::uint64_t run_count_ = 0;
    // Brings the picture and the progress up to date while a run goes on.
    QTimer run_timer_;
    QElapsedTimer run_clock_;
    int run_panel_width_ = 0; // the run panel's width in this run
    // The file each file dialog starts with: the one chosen last time; the
    // folder of the last file chosen, opened or saved since start-up.
    QString opd_file_, svd_file_, folder_;
};

} // namespace vx
