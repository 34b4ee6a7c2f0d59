// SPDX-License-Identifier: MIT
// Open and save through the main window's file dialogs.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "app/drawing_area.h"
#include "app/f_main.h"
#include "app/file_dialogs.h"
#include "app/language.h"
#include "ui/prompts.h"
#include "io/system_file.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"
#include "window_fixture.h"

using vxtest::component;
using vxtest::f_dane;
using vxtest::f_lp;
using vxtest::f_main;

namespace {

const char* const three_bodies =
    "0.961 3 60 100 1.08e12 9e10 0\r\n"
    "1.989e30 0 -1.47e11 0 0 0 0\r\n"
    "5.9722e24 3.7e10 -2.4e9 0 -28816.3 7480.24 0\r\n"
    "0 1 2 3 4 5 6\r\n"
    "10 -20 350\r\n";

void write_text(const QString& path, const std::string& text)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
}

std::string read_text(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class FilesTest : public QObject {
    Q_OBJECT

    vxtest::WindowFixture fx;
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

private Q_SLOTS:
    // Qt's own texts in the window's language, as the program has them.
    void initTestCase() { vx::use_language(vx::Language::polish); }
    void init()
    {
        QVERIFY(dir.isValid());
        fx.start();
    }
    void cleanup()
    {
        fx.stop();
        const auto entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
        for (const QFileInfo& f : QDir(dir.path()).entryInfoList(entries))
            f.isDir() && !f.isSymLink() ? QDir(f.filePath()).removeRecursively()
                                        : QFile::remove(f.filePath());
    }

    // Both file dialogs offer the system files and add their extension;
    // they are Qt's own, so they keep nothing, and saving over a file asks.
    void dialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("title");
        QTest::newRow("opd") << false << "Wybierz plik z systemem do otwarcia";
        QTest::newRow("svd") << true << "Zapisz System do pliku";
    }
    void dialogs()
    {
        QFETCH(bool, save);
        QFETCH(QString, title);
        QFileDialog* shown = nullptr;
        fx.in_file_dialog = [&](QFileDialog& d) {
            shown = &d;
            return QString();
        };
        click(save ? vxtest::tool_button("btn_save") : vxtest::tool_button("btn_open"));
        QVERIFY(shown);
        QCOMPARE(shown->windowTitle(), title);
        QCOMPARE(shown->nameFilters(), QStringList{"Pliki z systemami (*.ssf)"});
        QCOMPARE(shown->defaultSuffix(), QString("ssf"));
        QVERIFY(!shown->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(shown->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(shown->fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    }

    // The system files' dialogs list the examples folder after Qt's own
    // places (the folder as a clean absolute path); without examples they
    // have Qt's places alone.
    void sidebar_has_the_examples_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("examples");
        QTest::newRow("open") << false << true;
        QTest::newRow("save") << true << true;
        QTest::newRow("open, no examples") << false << false;
    }
    void sidebar_has_the_examples()
    {
        QFETCH(bool, save);
        QFETCH(bool, examples);
        QVERIFY(QDir(dir.path()).mkpath("sub") && QDir(dir.path()).mkpath("examples"));
        if (examples)
            write_text(path("examples/index.tsv"), "default\tthe built-in system\n");
        // The environment as it was, however the test ends.
        const std::shared_ptr<void> restore(nullptr, [before =
                                                          qgetenv("VEXORBIA_EXAMPLES")](void*) {
            before.isNull() ? qunsetenv("VEXORBIA_EXAMPLES") : qputenv("VEXORBIA_EXAMPLES", before);
        });
        qputenv("VEXORBIA_EXAMPLES", QFile::encodeName(path("sub/../examples")));
        fx.stop();
        fx.start(); // The window makes its dialogs as it starts.
        QList<QUrl> sidebar;
        fx.in_file_dialog = [&](QFileDialog& d) {
            sidebar = d.sidebarUrls();
            return QString();
        };
        click(save ? vxtest::tool_button("btn_save") : vxtest::tool_button("btn_open"));
        QFileDialog qt;
        qt.setOption(QFileDialog::DontUseNativeDialog);
        QVERIFY(!qt.sidebarUrls().isEmpty());
        QList<QUrl> expected = qt.sidebarUrls();
        if (examples)
            expected.append(QUrl::fromLocalFile(path("examples")));
        QCOMPARE(sidebar, expected);

        // On screen, the sidebar shows its longest name whole.
        std::unique_ptr<QFileDialog> shown(
            vx::system_file_dialog(nullptr, "opd", QStringLiteral("Open"), QString(), save));
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        const auto* list = shown->findChild<QListView*>(QStringLiteral("sidebar"));
        QVERIFY(list);
        QVERIFY2(list->viewport()->width() >= list->sizeHintForColumn(0),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(list->viewport()->width())
                                .arg(list->sizeHintForColumn(0))));
    }

    void cancelled_open_and_save_change_nothing()
    {
        fx.run();
        const QImage picture = vxtest::bvl()->picture();
        const vx::SystemState before = vx::copy_state(f_main()->system());
        click(vxtest::tool_button("btn_open"));
        click(vxtest::tool_button("btn_save"));
        QCOMPARE(fx.dialogs_shown, (QStringList{"opd", "svd"}));
        QVERIFY(fx.errors.isEmpty());
        QCOMPARE(vx::system_file_text(f_main()->system()), vx::system_file_text(before));
        QCOMPARE(vxtest::main_edit("ed_xs")->text(), QString("4.0e11"));
        QVERIFY(vxtest::bvl()->picture() == picture);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // A load replaces the state and refreshes the view edits, the settings
    // dialog and the body table without showing them; nothing is drawn.
    void open_done()
    {
        fx.run();
        const QImage picture = vxtest::bvl()->picture();
        write_text(path("three.ssf"), three_bodies);
        fx.in_file_dialog = [&](QFileDialog&) { return path("three.ssf"); };
        click(vxtest::tool_button("btn_open"));
        QVERIFY(fx.errors.isEmpty());
        QCOMPARE(fx.dialogs_shown, QStringList{"opd"});
        QVERIFY(!f_main()->run_in_progress());
        QVERIFY(vxtest::bvl()->picture() == picture);

        const vx::SystemState& s = f_main()->system();
        QCOMPARE(s.body_count, 3);
        QCOMPARE(s.dt, 60.0);
        QCOMPARE(s.steps, 100.0);
        VX_COMPARE_EXACT(s.xs, 1.08e12);
        QCOMPARE(s.ys, 9e10);
        VX_COMPARE_EXACT(s.bodies[1].vel0.x, -28816.3);
        QVERIFY(!s.bodies[2].active);
        const QStringList edits{
            vxtest::main_edit("ed_xs")->text(), vxtest::main_edit("ed_ys")->text(),
            vxtest::main_edit("ed_ox")->text(), vxtest::main_edit("ed_oy")->text(),
            vxtest::main_edit("ed_oz")->text()};
        QCOMPARE(edits, (QStringList{"1.080e+12", "9.000e+10", "10", "-20", "350"}));
        const QStringList dialog{component<QLineEdit>(f_lp(), "ed_lp")->text(),
                                 component<QLineEdit>(f_lp(), "ed_dt")->text(),
                                 component<QLineEdit>(f_lp(), "ed_tk")->text()};
        QCOMPARE(dialog, (QStringList{"3", "60", "100"}));
        QCOMPARE(f_dane()->cell(3, 0), QString("3"));
        QCOMPARE(f_dane()->cell(2, 5), QString("-2.8816e+04"));
        QCOMPARE(f_dane()->cell(3, 7), QString("6.0000e+00"));
        // Loaded values are kept in full where the edits show them rounded.
        VX_COMPARE_EXACT(s.bodies[1].vel0.y, 7480.24);
    }

    // A file that cannot be read changes nothing and its error is shown, in
    // the window's language.
    void open_failing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing") << "missing.ssf" << QByteArray()
                                 << "nie można otworzyć: nie ma takiego pliku ani katalogu.";
        QTest::newRow("comma in a mass")
            << "comma.ssf" << QByteArray("0.961 1 1 1 1 1 0\r\n1,5e11 0 0 0 0 0 0\r\n0 0 0\r\n")
            << "wiersz 2: masa ciała 1: oczekiwana liczba rzeczywista, znaleziono \"1,5e11\".";
        QTest::newRow("cut short")
            << "short.ssf" << QByteArray("0.961 2 8640 3640 4e11\r\n")
            << "wiersz 1: ys: oczekiwana liczba rzeczywista, znaleziono koniec pliku.";
    }
    void open_failing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        const QString file = dir.filePath(name);
        if (!text.isEmpty())
            write_text(file, text.toStdString());
        const std::string before = vx::system_file_text(f_main()->system());
        fx.in_file_dialog = [&](QFileDialog&) { return file; };
        click(vxtest::tool_button("btn_open"));

        QCOMPARE(fx.errors, QStringList{file + ": " + shown});
        QCOMPARE(vx::system_file_text(f_main()->system()), before);
        QCOMPARE(vxtest::main_edit("ed_xs")->text(), QString("4.0e11"));
        QCOMPARE(vxtest::main_edit("ed_ox")->text(), QString("-45"));
    }

    // Saving writes the state as the settings last stored it, over an
    // existing file once the user has agreed to replace it.
    void save_done()
    {
        write_text(path("out.ssf"), "old contents");
        QTest::keyClicks(vxtest::main_edit("ed_oz"), "5"); // "0" becomes "05"
        fx.in_file_dialog = [&](QFileDialog&) { return path("out.ssf"); };
        click(vxtest::tool_button("btn_save"));
        QVERIFY(fx.errors.isEmpty());
        QCOMPARE(f_main()->system().oz, 5);
        QCOMPARE(read_text(path("out.ssf")), vx::system_file_text(f_main()->system()));
    }

    void save_failing()
    {
        const QString file = path("no such folder/out.ssf");
        fx.in_file_dialog = [&](QFileDialog&) { return file; };
        click(vxtest::tool_button("btn_save"));
        QCOMPARE(fx.errors,
                 QStringList{file + ": nie można zapisać: nie ma takiego pliku ani katalogu."});
    }

    // Each dialog starts with the file chosen in it the last time.
    void dialogs_remember_their_file()
    {
        write_text(path("a.ssf"), three_bodies);
        QStringList offered;
        fx.in_file_dialog = [&](QFileDialog& d) {
            offered << QFileInfo(d.selectedFiles().value(0)).fileName();
            return d.acceptMode() == QFileDialog::AcceptOpen ? path("a.ssf") : path("b.ssf");
        };
        click(vxtest::tool_button("btn_open"));
        click(vxtest::tool_button("btn_save"));
        click(vxtest::tool_button("btn_open"));
        click(vxtest::tool_button("btn_save"));
        QCOMPARE(offered.mid(2), (QStringList{"a.ssf", "b.ssf"}));
        QVERIFY(fx.errors.isEmpty());
    }

    void caption_names_the_file();
    void drop_opens_as_a_copy_data();
    void drop_opens_as_a_copy();
    void special_files_refused_data();
    void special_files_refused();
    void pipe_in_the_real_dialog();
    void save_asks_before_replacing();
    void dialogs_start_in_the_working_folder();
    void dialogs_keep_nothing();
    void listing_reads_no_file();
    void open_takes_the_name_as_typed_data();
    void open_takes_the_name_as_typed();
    void dialog_starts_with_the_last_name_selected();
    void columns_fit_and_sizes_in_the_window_language();
};

void FilesTest::caption_names_the_file()
{
    const QString start = "Vexorbia v. 0.961 [5.XI.2k] – ";
    QCOMPARE(f_main()->windowTitle(), start + "symulacja ruchu ciał pod wpływem grawitacji");
    write_text(path("three.ssf"), three_bodies);
    fx.in_file_dialog = [&](QFileDialog&) { return path("three.ssf"); };
    click(vxtest::tool_button("btn_open"));
    QCOMPARE(f_main()->windowTitle(), start + "three.ssf");
    // A failed open leaves the caption.
    fx.in_file_dialog = [&](QFileDialog&) { return path("missing.ssf"); };
    click(vxtest::tool_button("btn_open"));
    QCOMPARE(fx.errors.size(), 1);
    QCOMPARE(f_main()->windowTitle(), start + "three.ssf");
    fx.in_file_dialog = [&](QFileDialog&) { return path("saved.ssf"); };
    click(vxtest::tool_button("btn_save"));
    QCOMPARE(f_main()->windowTitle(), start + "saved.ssf");
}

// A dropped system file opens as the open command opens it, taken as a copy
// where the file manager offers a move too (a move would delete the file);
// other drops, and any drop during a run, are refused.
void FilesTest::drop_opens_as_a_copy_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("opens");
    QTest::newRow("one system file") << QStringList{"three.ssf"} << false << true;
    QTest::newRow("upper-case extension") << QStringList{"THREE.SSF"} << false << true;
    QTest::newRow("a picture") << QStringList{"three.png"} << false << false;
    QTest::newRow("two files") << QStringList{"three.ssf", "b.ssf"} << false << false;
    QTest::newRow("during a run") << QStringList{"three.ssf"} << true << false;
}
void FilesTest::drop_opens_as_a_copy()
{
    QFETCH(QStringList, names);
    QFETCH(bool, running);
    QFETCH(bool, opens);
    QList<QUrl> urls;
    for (const QString& n : names) {
        write_text(dir.filePath(n), three_bodies);
        urls << QUrl::fromLocalFile(dir.filePath(n));
    }
    if (running) {
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.steps = 1e12; }));
        f_main()->start_run();
    }
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = vxtest::bvl()->geometry().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(f_main(), &enter);
    QCOMPARE(enter.isAccepted(), opens);
    QDropEvent dropped(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    dropped.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(f_main(), &dropped);
    if (opens) {
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QVERIFY(dropped.isAccepted());
        QCOMPARE(dropped.dropAction(), Qt::CopyAction);
    }
    if (running) {
        f_main()->cancel_run();
        QVERIFY(fx.wait_for_run());
    }
    QVERIFY(fx.errors.isEmpty());
    QCOMPARE(f_main()->system().body_count, opens ? 3 : 2);
    QCOMPARE(vxtest::main_edit("ed_xs")->text(), QString(opens ? "1.080e+12" : "4.0e11"));
    QCOMPARE(f_main()->windowTitle().endsWith(names.first()), opens);
}

// What is not a regular file is refused at once, before anything reads
// from it: a pipe without a writer would hold the window for good, a
// device would feed it without end.
void FilesTest::special_files_refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("link to a named pipe") << "link";
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("folder") << "folder";
}
void FilesTest::special_files_refused()
{
    QFETCH(QString, kind);
    QString file = kind;
    if (kind == "fifo" || kind == "link") {
        file = path("pipe.ssf");
        QCOMPARE(mkfifo(file.toLocal8Bit().constData(), 0600), 0);
        if (kind == "link") {
            QVERIFY(QFile::link(file, path("link.ssf")));
            file = path("link.ssf");
        }
    } else if (kind == "folder") {
        file = path("folder.ssf");
        QVERIFY(QDir().mkdir(file));
    }
    const std::string before = vx::system_file_text(f_main()->system());
    fx.in_file_dialog = [&](QFileDialog&) { return file; };
    click(vxtest::tool_button("btn_open"));
    QCOMPARE(fx.errors, QStringList{file + ": nie można otworzyć: to nie jest zwykły plik."});
    QCOMPARE(vx::system_file_text(f_main()->system()), before);
}

// Qt's real open dialog lists a folder holding a pipe, and the pipe picked
// in it is refused without blocking.
void FilesTest::pipe_in_the_real_dialog()
{
    QCOMPARE(mkfifo(path("pipe.ssf").toLocal8Bit().constData(), 0600), 0);
    write_text(path("three.ssf"), three_bodies);
    fx.real_file_dialogs = true;
    auto answers = std::make_shared<vxtest::DialogAnswers>();
    answers->files = QStringList{path("pipe.ssf")};
    vxtest::answer_dialogs(answers);
    click(vxtest::tool_button("btn_open"));
    answers->done = true;
    QCOMPARE(fx.errors,
             QStringList{path("pipe.ssf") + ": nie można otworzyć: to nie jest zwykły plik."});
    QCOMPARE(f_main()->system().body_count, 2);
}

// Qt's real save dialog asks before it replaces a file, naming it; "No"
// leaves the file byte for byte and the dialog open, and a new file is
// written without a question.
void FilesTest::save_asks_before_replacing()
{
    const std::string old("old contents\r\n\0 and a NUL", 27);
    write_text(path("old.ssf"), old);
    fx.real_file_dialogs = true;
    auto answers = std::make_shared<vxtest::DialogAnswers>();
    answers->files = QStringList{path("old.ssf")};
    vxtest::answer_dialogs(answers);
    click(vxtest::tool_button("btn_save"));
    QCOMPARE(answers->questions.size(), 1);
    QVERIFY(answers->questions.first().contains("old.ssf"));
    QCOMPARE(read_text(path("old.ssf")), old);

    answers->files = QStringList{path("new.ssf")};
    click(vxtest::tool_button("btn_save"));
    QCOMPARE(answers->questions.size(), 1);
    QCOMPARE(read_text(path("new.ssf")), vx::system_file_text(f_main()->system()));

    answers->files = QStringList{path("old.ssf")};
    answers->reply = QMessageBox::Yes;
    click(vxtest::tool_button("btn_save"));
    answers->done = true;
    QCOMPARE(answers->questions.size(), 2);
    QCOMPARE(read_text(path("old.ssf")), vx::system_file_text(f_main()->system()));
    QVERIFY(fx.errors.isEmpty());
}

// The dialogs start in the working folder, then in the folder of the last
// file chosen in either of them.
void FilesTest::dialogs_start_in_the_working_folder()
{
    QStringList folders;
    fx.in_file_dialog = [&](QFileDialog& d) {
        folders << d.directory().absolutePath();
        return d.acceptMode() == QFileDialog::AcceptSave ? path("b.ssf") : QString();
    };
    click(vxtest::tool_button("btn_open"));
    click(vxtest::tool_button("btn_save"));
    click(vxtest::tool_button("btn_open"));
    QCOMPARE(folders, (QStringList{QDir::currentPath(), QDir::currentPath(),
                                   QDir(dir.path()).absolutePath()}));
}

// The dialogs keep nothing when they have been used and are gone: no file
// appears in the configuration folder.
void FilesTest::dialogs_keep_nothing()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        QSKIP("XDG_CONFIG_HOME is not set for this test");
    QDir(config).removeRecursively();
    QVERIFY(QDir().mkpath(config));
    write_text(path("three.ssf"), three_bodies);
    fx.real_file_dialogs = true;
    auto answers = std::make_shared<vxtest::DialogAnswers>();
    answers->files = QStringList{path("three.ssf"), path("saved.ssf")};
    vxtest::answer_dialogs(answers);
    click(vxtest::tool_button("btn_open"));
    click(vxtest::tool_button("btn_save"));
    answers->done = true;
    QVERIFY(fx.errors.isEmpty());
    QCOMPARE(f_main()->system().body_count, 3);
    QVERIFY(QFile::exists(path("saved.ssf")));
    fx.stop();
    QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    fx.start();
}

// Qt's real open dialog tells the kind of a file from its name alone: a
// file without an extension but with a PNG's first bytes is not called a
// picture, so listing the folder did not read it (reading some special
// files never ends).
void FilesTest::listing_reads_no_file()
{
    write_text(path("noext"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    fx.real_file_dialogs = true;
    QString kind;
    fx.in_file_dialog = nullptr;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setDirectory(dir.path());
        auto* files = component<QFileSystemModel>(dialog, "qt_filesystem_model");
        QTRY_VERIFY(files->index(path("noext")).isValid() &&
                    !files->index(path("noext")).siblingAtColumn(2).data().toString().isEmpty());
        kind = files->index(path("noext")).siblingAtColumn(2).data().toString();
        dialog->reject();
    });
    click(vxtest::tool_button("btn_open"));
    QVERIFY(!kind.isEmpty());
    QVERIFY2(!kind.contains("PNG"), qPrintable(kind));
}

// Open takes a name typed without an extension as it stands when that file
// exists and adds ".ssf" when it does not; Save always adds it.
void FilesTest::open_takes_the_name_as_typed_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("open, existing plain name") << false << "plainname"
                                               << "plainname";
    QTest::newRow("open, only with .ssf") << false << "three"
                                          << "three.ssf";
    QTest::newRow("save, existing plain name") << true << "plainname"
                                               << "plainname.ssf";
}
void FilesTest::open_takes_the_name_as_typed()
{
    QFETCH(bool, save);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    write_text(path("plainname"), three_bodies);
    write_text(path("three.ssf"), three_bodies);
    fx.real_file_dialogs = true;
    auto answers = std::make_shared<vxtest::DialogAnswers>();
    answers->files = QStringList{path(typed.toLatin1().constData())};
    vxtest::answer_dialogs(answers);
    click(vxtest::tool_button(save ? "btn_save" : "btn_open"));
    answers->done = true;
    QVERIFY(fx.errors.isEmpty());
    QCOMPARE(f_main()->windowTitle().section(" – ", 1), chosen);
    if (save)
        QCOMPARE(read_text(path("plainname.ssf")), vx::system_file_text(f_main()->system()));
    else
        QCOMPARE(f_main()->system().body_count, 3);
}

// The next showing of a dialog has the name chosen last selected in its
// edit, so that typing replaces it.
void FilesTest::dialog_starts_with_the_last_name_selected()
{
    write_text(path("a.ssf"), three_bodies);
    fx.real_file_dialogs = true;
    auto answers = std::make_shared<vxtest::DialogAnswers>();
    answers->files = QStringList{path("a.ssf")};
    vxtest::answer_dialogs(answers);
    click(vxtest::tool_button("btn_open"));
    answers->done = true;
    QCOMPARE(f_main()->system().body_count, 3);
    QString text, selected;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* edit = component<QLineEdit>(dialog, "fileNameEdit");
        QTRY_VERIFY(edit->hasSelectedText());
        QTest::qWait(100); // the folder's listing comes in meanwhile
        text = edit->text();
        selected = edit->selectedText();
        dialog->reject();
    });
    click(vxtest::tool_button("btn_open"));
    QCOMPARE(text, QString("a.ssf"));
    QCOMPARE(selected, QString("a.ssf"));
}

// The detailed list's columns are as wide as what they show, and its sizes
// are in the window's language (Polish here, under the C locale).
void FilesTest::columns_fit_and_sizes_in_the_window_language()
{
    write_text(path("a-rather-long-name-of-a-system-file.ssf"), three_bodies);
    fx.real_file_dialogs = true;
    QStringList sizes;
    QString narrow;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setDirectory(dir.path());
        auto* list = component<QTreeView>(dialog, "treeView");
        auto* files = qobject_cast<QFileSystemModel*>(list->model());
        QVERIFY(files);
        const QString file = path("a-rather-long-name-of-a-system-file.ssf");
        QTRY_VERIFY(files->index(file).isValid() &&
                    !files->index(file).siblingAtColumn(1).data().toString().isEmpty());
        QTest::qWait(50);
        auto* cells = dynamic_cast<vx::SizesInWindowLanguage*>(list->itemDelegate());
        QVERIFY(cells);
        sizes << cells->text(files->index(file).siblingAtColumn(1));
        for (int column = 0; column < 4; ++column)
            if (list->header()->sectionSize(column) <
                static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column))
                narrow += QString::number(column);
        dialog->reject();
    });
    click(vxtest::tool_button("btn_open"));
    QCOMPARE(sizes, QStringList{QString::number(std::string(three_bodies).size()) + " bajty"});
    QCOMPARE(narrow, QString());
}

QTEST_MAIN(FilesTest)
#include "test_files.moc"
