// SPDX-License-Identifier: MIT
#include "ui/prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/messages.h"

namespace vx {

void DesktopPrompts::show_modal(QDialog& dialog) { dialog.exec(); }

QString DesktopPrompts::choose_file(QFileDialog& dialog)
{
    const int answer = dialog.exec();
    // The keys go back to the window at once, also where no window manager
    // hands them over.
    if (QWidget* parent = dialog.parentWidget())
        parent->window()->activateWindow();
    if (answer != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void DesktopPrompts::error_box(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vexorbia"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString error_text(std::exception_ptr error) { return Messages::of(error) + QLatin1Char('.'); }

} // namespace vx
