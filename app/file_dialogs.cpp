#include "app/file_dialogs.h"

#include <sys/stat.h>

#include <stdexcept>

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSettings>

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

} // namespace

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
    auto* d = new QFileDialog(parent, title);
    d->setObjectName(QLatin1String(name));
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setIconProvider(&(new IconsOf(d))->icons);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setNameFilter(filter);
    d->setDefaultSuffix(suffix);
    return d;
}

QFileDialog* system_file_dialog(QWidget* parent, const char* name, const QString& title,
                                const QString& filter, bool save)
{
    return file_dialog(parent, name, title, filter, save, QStringLiteral("ssf"));
}

void refuse_special_file(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw std::runtime_error(QFile::encodeName(path).toStdString() +
                                 ": cannot open: not a regular file");
}

} // namespace vx
