/*
 * Shows modal dialogs, file choosers and error boxes through three replaceable function objects,
 * which start out as the blocking exec() versions defined here. Assigning another function changes
 * what happens for callers that go through the object. error_text turns a caught exception into a
 * sentence that such a box can show.
 */
#include "ui/hooks.h"

#include <new>
#include <stdexcept>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace vx {

std::function<void(QDialog&)> show_modal = exec_dialog;
std::function<QString(QFileDialog&)> choose_file = exec_file_dialog;
std::function<void(const QString&)> error_box = show_error_box;

void exec_dialog(QDialog& dialog) { dialog.exec(); }

// Empty when the user cancels. With default suffix "txt", a save to "orbit" gives "orbit.txt",
// while "orbit.v2" already counts as having a suffix.
QString exec_file_dialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QString path = dialog.selectedFiles().value(0);
    // A platform's own save dialog may leave the default suffix to us.
    if (dialog.acceptMode() == QFileDialog::AcceptSave && !dialog.defaultSuffix().isEmpty() &&
        QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + dialog.defaultSuffix();
    return path;
}

void show_error_box(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vexorbia"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString error_text(std::exception_ptr error)
{
    QString message;
    try {
        // The pointer must not be null. bad_alloc derives from std::exception, so its handler has
        // to come first.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    return message + QLatin1Char('.');
}

} // namespace vx
