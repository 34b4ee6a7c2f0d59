// The main window f_main: the drawing area above a tool panel with the four
// command buttons and the five view edits. It owns the system state, which
// only the run's worker touches while a run is in progress; everything
// that could change the state takes no input meanwhile.
#pragma once

#include <cstdint>
#include <memory>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "sim/body.h"

class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShortcut;
class QToolButton;

namespace vx {

class RunSession;
class TDrawingArea;

class Tf_main : public QWidget {
    Q_OBJECT

public:
    Tf_main();
    ~Tf_main() override;

    QFrame* Panel1;
    TDrawingArea* bvl;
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
    // Shown while a run that has lasted half a second goes on.
    QProgressBar* run_progress;
    QPushButton* btn_cancel;

    SystemState state;

    // Starts a run on the drawing area's current size; returns at once.
    void run_simulation();
    bool run_in_progress() const { return session_ != nullptr; }
    // Asks the run in progress to stop after its current step.
    void cancel_run();

    // The settings flow and its parts (settings dialog, body table).
    void edit_settings();
    void settings_to_dialog();
    void dialog_to_settings();
    void bodies_to_grid();
    void grid_to_bodies();

    // The open command once a file is chosen: read the file, refresh the
    // view edits, the settings dialog and the body table. A file that
    // cannot be read changes nothing and throws.
    void open_system(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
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

    std::unique_ptr<RunSession> session_;
    // Counts the runs started, so that the end of a run that the window
    // has already let go is not taken for the end of a later one.
    std::uint64_t run_count_ = 0;
    // Brings the picture and the progress up to date while a run goes on.
    QTimer run_timer_;
    QElapsedTimer run_clock_;
    QShortcut* cancel_key_;
    // The file each file dialog starts with: the one chosen last time.
    QString opd_file_, svd_file_;
};

} // namespace vx
