// SPDX-License-Identifier: MIT
// The drawing area's context menu: save the picture as PNG or SVG (the
// files the CLI writes for the same system and view), copy it to the
// clipboard, draw each body's trail in its own colour, restore the run's
// view.
//
// Its actions, by object name:
//   act_save_png, act_save_svg  ask for a file (svd_png, svd_svg) and save
//   act_copy                    the picture as shown, to the clipboard
//   act_colours                 checkable, off at start: the black pen
//   act_restore_view            the view the run was made with
//   act_energy                  the last run's energy drift over time in a
//                               chart (built with Qt Charts only)
//   act_too_long                disabled, shown only when the run's path
//                               outgrew its memory: why the colours and
//                               the SVG are not offered
#pragma once

#include <QMenu>
#include <QPoint>

class QAction;
class QFileDialog;

namespace vx {

class Prompts;
class ViewControl;

class PictureMenu : public QMenu {
    Q_OBJECT

public:
    // Faults and the file dialogs go through `prompts`.
    PictureMenu(ViewControl& control, Prompts& prompts, QWidget* parent);

    // Brings the actions up to date with the picture and shows the menu.
    void show_at(QPoint global);
    void update_actions();

private:
    void save(QFileDialog& dialog, QString& last, bool svg);
#ifdef VEXORBIA_HAVE_CHARTS
    // The chart of the last run's energy drift, in a dialog of its own.
    void show_energy();
#endif

    ViewControl& control_;
    Prompts& prompts_;
    QAction* act_save_png;
    QAction* act_save_svg;
    QAction* act_copy;
    QAction* act_colours;
    QAction* act_restore_view;
    QAction* act_too_long;
    QAction* act_energy = nullptr;
    QFileDialog* svd_png;
    QFileDialog* svd_svg;
    QString png_file_, svg_file_; // the file each dialog chose last
};

} // namespace vx
