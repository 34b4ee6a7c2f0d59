// SPDX-License-Identifier: MIT
// The main window's file dialogs and what guards the files they pick. The
// dialogs keep nothing between program starts: Qt's own dialog (never the
// desktop's) with settings that are never read nor written, and pictures
// and kinds of files told from their names alone, so that listing a
// folder never reads a file. A system file is opened only when it is a
// regular file, so that a pipe or a device cannot hold the window.
//
// Each dialog starts with its file name selected, so that typing replaces
// it; it closes its file-name completion list when it closes, so that the
// next key reaches the window; its columns are as wide as what they show,
// and sizes are written in the window's language (dates keep the system's
// regional format). An open dialog takes a name typed without an extension
// as it stands when that file exists, and adds the extension otherwise.
// The system files' dialogs have the installed examples in their sidebar.
#pragma once

#include <QString>
#include <QStyledItemDelegate>

class QFileDialog;
class QUrl;
class QWidget;

namespace vx {

// The cells of a dialog's detailed list, with the size column in the
// window's language: Qt's model writes sizes in the system's.
class SizesInWindowLanguage : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text a cell shows.
    QString text(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Makes every QSettings of the program, those that Qt's dialogs make
// included, keep nothing: they start empty and write nowhere. Call before
// the first dialog exists.
void keep_no_settings();

// A dialog for files of one kind: the given title, the filter entry and
// the suffix added to a name typed without one (in an open dialog, unless
// the name as typed exists); a save dialog asks before it replaces a file.
QFileDialog* file_dialog(QWidget* parent, const char* name, const QString& title,
                         const QString& filter, bool save, const QString& suffix);

// The dialog for system files ("*.ssf"), with the examples folder among
// the places of its sidebar, after Qt's own, where there is one.
QFileDialog* system_file_dialog(QWidget* parent, const char* name, const QString& title,
                                const QString& filter, bool save);

// The examples folder (see examples_folder()) as an absolute file URL;
// empty when there is none.
QUrl examples_folder_url();

// Throws "<path>: cannot open: not a regular file" when path names
// something that exists and is not a regular file (after links).
void refuse_special_file(const QString& path);

} // namespace vx
