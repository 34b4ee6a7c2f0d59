// Open and save through the main window's file dialogs.
#include <fstream>
#include <sstream>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/drawing_area.h"
#include "app/f_main.h"
#include "io/system_file.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"
#include "window_fixture.h"

using vxtest::component;
using vxtest::f_dane;
using vxtest::f_lp;
using vxtest::f_main;

namespace {

const char* const three_bodies = "0.961 3 60 100 1.08e12 9e10 0\r\n"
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

// The message that read_system_file or write_system_file gives for path,
// as the error box shows it.
template <class Operation>
QString error_of(Operation op)
{
    try {
        op();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()) + ".";
    }
    return {};
}

} // namespace

class FilesTest : public QObject {
    Q_OBJECT

    vxtest::WindowFixture fx;
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        fx.start();
    }
    void cleanup() { fx.stop(); }

    // Both file dialogs offer the system files and add their extension;
    // saving over a file asks nothing.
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
        QCOMPARE(shown->testOption(QFileDialog::DontConfirmOverwrite), save);
        QCOMPARE(shown->fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    }

    void cancelled_open_and_save_change_nothing()
    {
        fx.run();
        const QImage picture = vxtest::bvl()->picture();
        const vx::SystemState before = vxtest::copy_of(f_main()->state);
        click(vxtest::tool_button("btn_open"));
        click(vxtest::tool_button("btn_save"));
        QCOMPARE(fx.dialogs_shown, (QStringList{"opd", "svd"}));
        QVERIFY(fx.errors.isEmpty());
        QCOMPARE(vx::system_file_text(f_main()->state), vx::system_file_text(before));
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

        const vx::SystemState& s = f_main()->state;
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

    // A file that cannot be read changes nothing and its error is shown.
    void open_failing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("missing") << "missing.ssf" << QByteArray();
        QTest::newRow("comma in a mass")
            << "comma.ssf" << QByteArray("0.961 1 1 1 1 1 0\r\n1,5e11 0 0 0 0 0 0\r\n0 0 0\r\n");
        QTest::newRow("cut short") << "short.ssf" << QByteArray("0.961 2 8640 3640 4e11\r\n");
    }
    void open_failing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        const QString file = dir.filePath(name);
        if (!text.isEmpty())
            write_text(file, text.toStdString());
        const std::string before = vx::system_file_text(f_main()->state);
        fx.in_file_dialog = [&](QFileDialog&) { return file; };
        click(vxtest::tool_button("btn_open"));

        vx::SystemState scratch;
        QCOMPARE(fx.errors, QStringList{error_of([&] {
                     vx::read_system_file(file.toStdString(), scratch);
                 })});
        QVERIFY(!fx.errors.first().isEmpty());
        QCOMPARE(vx::system_file_text(f_main()->state), before);
        QCOMPARE(vxtest::main_edit("ed_xs")->text(), QString("4.0e11"));
        QCOMPARE(vxtest::main_edit("ed_ox")->text(), QString("-45"));
    }

    // Saving writes the state as the settings last stored it, over an
    // existing file without a question.
    void save_done()
    {
        write_text(path("out.ssf"), "old contents");
        QTest::keyClicks(vxtest::main_edit("ed_oz"), "5"); // "0" becomes "05"
        fx.in_file_dialog = [&](QFileDialog&) { return path("out.ssf"); };
        click(vxtest::tool_button("btn_save"));
        QVERIFY(fx.errors.isEmpty());
        QCOMPARE(f_main()->state.oz, 5);
        QCOMPARE(read_text(path("out.ssf")), vx::system_file_text(f_main()->state));
    }

    void save_failing()
    {
        const QString file = path("no such folder/out.ssf");
        fx.in_file_dialog = [&](QFileDialog&) { return file; };
        click(vxtest::tool_button("btn_save"));
        QCOMPARE(fx.errors, QStringList{error_of([&] {
                     vx::write_system_file(file.toStdString(), f_main()->state);
                 })});
        QVERIFY(!fx.errors.first().isEmpty());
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
};

QTEST_MAIN(FilesTest)
#include "test_files.moc"
