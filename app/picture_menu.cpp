// SPDX-License-Identifier: MIT
#include "app/picture_menu.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>

#ifdef VEXORBIA_HAVE_CHARTS
#include <QGuiApplication>

#include "app/energy_chart.h"
#endif
#include "app/file_dialogs.h"
#include "app/view_control.h"
#include "ui/prompts.h"

namespace vx {

namespace {

// Builds a context menu whose entries hand their work to a ViewControl, and matches what they
// offer to what the control can do at the moment. The constructor creates the actions and file
// dialogs, connects them and ends in update_actions(). That method runs again before the menu pops
// up and before a save or the chart begins, so a trigger is judged by the state at that moment.
// Both save entries share save(), which takes the file's name from Prompts and does its work
// inside guarded().
QAction* action(QMenu& menu, const char* name, const QString& text)
{
    QAction* a = menu.addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

PictureMenu::PictureMenu(ViewControl& control, Prompts& prompts, QWidget* parent)
    : QMenu(parent), control_(control), prompts_(prompts)
{
    setObjectName(QStringLiteral("picture_menu"));
    act_save_png = action(*this, "act_save_png", tr("Zapisz obraz jako PNG…"));
    act_save_svg = action(*this, "act_save_svg", tr("Zapisz ślady jako SVG…"));
    act_copy = action(*this, "act_copy", tr("Kopiuj obraz"));
    addSeparator();
    act_colours = action(*this, "act_colours", tr("Każde ciało w swoim kolorze"));
    act_colours->setCheckable(true);
    act_restore_view = action(*this, "act_restore_view", tr("Przywróć widok z ruchu"));
    act_too_long = action(*this, "act_too_long",
                          tr("Ruch za długi, by go zachować: kolory i SVG tylko dla krótszego "
                             "ruchu lub w vexorbia-cli"));
    // Stays disabled for good, as it is a line of text in the menu; update_actions() only switches
    // its visibility.
    act_too_long->setEnabled(false);
#ifdef VEXORBIA_HAVE_CHARTS
    act_energy = action(*this, "act_energy", tr("Energia w czasie…"));
    connect(act_energy, &QAction::triggered, this, [this] { show_energy(); });
#endif

    svd_png = file_dialog(parent, "svd_png", tr("Zapisz obraz do pliku"), tr("Obrazy PNG (*.png)"),
                          true, QStringLiteral("png"));
    svd_svg = file_dialog(parent, "svd_svg", tr("Zapisz ślady do pliku"), tr("Rysunki SVG (*.svg)"),
                          true, QStringLiteral("svg"));

    connect(act_save_png, &QAction::triggered, this, [this] { save(*svd_png, png_file_, false); });
    connect(act_save_svg, &QAction::triggered, this, [this] { save(*svd_svg, svg_file_, true); });
    connect(act_copy, &QAction::triggered, this, [this] { control_.copy_picture(); });
    connect(act_colours, &QAction::toggled, this, [this](bool on) { control_.set_colours(on); });
    connect(act_restore_view, &QAction::triggered, this, [this] { control_.restore_view(); });
    update_actions();
}

void PictureMenu::update_actions()
{
    // A picture may still be held from the last run while a new one goes on, so both conditions
    // are needed.
    const bool picture = control_.has_picture() && !control_.running();
    act_save_png->setEnabled(picture);
    act_save_svg->setEnabled(picture && control_.can_redraw());
    act_copy->setEnabled(picture);
    // Before the first picture the choice can be made ahead of the run; once there is one,
    // changing its colours takes a path that can be redrawn.
    act_colours->setEnabled(!control_.running() &&
                            (!control_.has_picture() || control_.can_redraw()));
    act_restore_view->setEnabled(picture);
    act_too_long->setVisible(!control_.running() && control_.path_over_budget());
    // Null in a build without charts.
    if (act_energy)
        act_energy->setEnabled(picture && control_.last_run_start());
}

#ifdef VEXORBIA_HAVE_CHARTS
void PictureMenu::show_energy()
{
    update_actions();
    const SystemState* start = control_.last_run_start();
    if (!act_energy->isEnabled() || !start)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<EnergySample> samples = energy_samples_of(*start);
    QGuiApplication::restoreOverrideCursor();
    auto* dialog = new EnergyChartDialog(samples, parentWidget());
    // show() returns at once, so the dialog outlives this call and deletes itself when it is
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
#endif

void PictureMenu::show_at(QPoint global)
{
    update_actions();
    popup(global);
}

void PictureMenu::save(QFileDialog& dialog, QString& last, bool svg)
{
    update_actions();
    if (!(svg ? act_save_svg : act_save_png)->isEnabled())
        return;
    guarded(prompts_, [&] {
        dialog.selectFile(last);
        const QString path = prompts_.choose_file(dialog);
        // No choice leaves `last` as it was.
        if (path.isEmpty())
            return;
        // Remembered before the write, so after a failed save the next dialog still offers this
        // name.
        last = path;
        const std::string name = QFile::encodeName(path).toStdString();
        if (svg)
            control_.save_svg(name);
        else
            control_.save_png(name);
    });
}

} // namespace vx
