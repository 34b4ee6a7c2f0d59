// SPDX-License-Identifier: MIT
#include "app/file_dialogs.h"

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "io/file_error.h"
#include "io/presets.h"

namespace vx {

namespace {

// Pictures and kinds of files by name: Qt's own provider asks the MIME
// database, which reads a file whose name says nothing, and reading some
// files of /proc never ends.
class NameOnlyIcons : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir() || info.isRoot())
            return QFileIconProvider::type(info);
        return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }

private:
    QMimeDatabase mimes_;
};

// The provider of one dialog, which goes with it.
struct IconsOf : QObject {
    explicit IconsOf(QObject* dialog) : QObject(dialog) {}
    NameOnlyIcons icons;
};

// The sidebar as wide as its longest name, the file list taking the rest
// (Qt's default cuts "examples").
void widen_sidebar(QFileDialog& d)
{
    auto* sidebar = d.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = d.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!sidebar || !splitter || splitter->count() != 2)
        return;
    const int wanted = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() +
                       sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    if (wanted > sizes[0] && wanted < total / 2)
        splitter->setSizes({wanted, total - wanted});
}

class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* parent, const QString& title, const QString& suffix)
        : QFileDialog(parent, title), suffix_(suffix)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setDefaultSuffix(suffix);
        if (auto* list = findChild<QTreeView*>(QStringLiteral("treeView"))) {
            list->setItemDelegate(new SizesInWindowLanguage(list));
            // Each column as wide as what it shows.
            list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
            list->header()->setStretchLastSection(false);
        }
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        setDefaultSuffix(suffix_);
        QFileDialog::showEvent(event);
        widen_sidebar(*this);
        // Once the dialog has put the file's name into the edit.
        QTimer::singleShot(0, this, [this] { select_name(); });
    }

    void accept() override
    {
        // An existing file is opened by the name typed, extension or not.
        if (acceptMode() == AcceptOpen)
            if (QLineEdit* edit = name_edit()) {
                const QFileInfo typed(directory(), edit->text());
                setDefaultSuffix(!edit->text().isEmpty() && typed.isFile() ? QString() : suffix_);
            }
        QFileDialog::accept();
    }

    void done(int result) override
    {
        if (QLineEdit* edit = name_edit())
            if (QCompleter* completion = edit->completer())
                completion->popup()->hide();
        QFileDialog::done(result);
    }

private:
    QLineEdit* name_edit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    void select_name()
    {
        if (QLineEdit* edit = name_edit()) {
            edit->setFocus();
            edit->selectAll();
        }
    }

    QString suffix_;
};

} // namespace

QString SizesInWindowLanguage::text(const QModelIndex& index) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(index.model());
    if (index.column() == 1 && files && !files->isDir(index))
        return QLocale().formattedDataSize(files->size(index));
    return index.data().toString();
}

void SizesInWindowLanguage::initStyleOption(QStyleOptionViewItem* option,
                                            const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = text(index);
}

void keep_no_settings()
{
    // Qt's dialogs use the native format under the organisation
    // "QtProject". Below /dev/null no file, folder or lock file can ever
    // be made, so they start empty and write nowhere.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
}

QFileDialog* file_dialog(QWidget* parent, const char* name, const QString& title,
                         const QString& filter, bool save, const QString& suffix)
{
    keep_no_settings();
    auto* d = new FileDialog(parent, title, suffix);
    d->setObjectName(QLatin1String(name));
    d->setIconProvider(&(new IconsOf(d))->icons);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setNameFilter(filter);
    return d;
}

QFileDialog* system_file_dialog(QWidget* parent, const char* name, const QString& title,
                                const QString& filter, bool save)
{
    QFileDialog* d = file_dialog(parent, name, title, filter, save, QStringLiteral("ssf"));
    const QUrl examples = examples_folder_url();
    if (!examples.isEmpty()) {
        QList<QUrl> places = d->sidebarUrls();
        if (!places.contains(examples))
            places.append(examples);
        d->setSidebarUrls(places);
    }
    return d;
}

QUrl examples_folder_url()
{
    try {
        const QString folder = QFile::decodeName(examples_folder().c_str());
        return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    } catch (const FileError&) {
        return {}; // No examples here: the dialogs do without them.
    }
}

void refuse_special_file(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw FileError(QFile::encodeName(path).toStdString(), "cannot open: not a regular file");
}

} // namespace vx
