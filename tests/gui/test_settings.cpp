// SPDX-License-Identifier: MIT
// The main window's view edits, the settings flow and the body table.
#include <cmath>
#include <fstream>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/drawing_area.h"
#include "app/f_main.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"
#include "window_fixture.h"

using vxtest::component;
using vxtest::f_dane;
using vxtest::f_lp;
using vxtest::f_main;

namespace {

// Whole records compared field by field, NaN equal to NaN.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool same(const vx::Vec3& a, const vx::Vec3& b)
{
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
// Only the inputs count here: mass, starting position, starting velocity and the active flag. A
// difference in another member of the body would pass unnoticed.
bool same_input(const vx::TBody& a, const vx::TBody& b)
{
    return same(a.mass, b.mass) && same(a.pos0, b.pos0) && same(a.vel0, b.vel0) &&
           a.active == b.active;
}

// Available memory and swap in bytes, from /proc/meminfo.
double memory_and_swap()
{
    // If the file cannot be opened the loop below never runs and the result is 0, so
    // out_of_memory() does not skip its test on that account.
    std::ifstream in("/proc/meminfo");
    std::string key;
    double kb = 0, total = 0;
    std::string unit;
    // A line such as "MemTotal: 16000000 kB" gives a key and a number, and getline takes the rest.
    // Reading the unit with >> instead would swallow the next key after a line that has no unit.
    while (in >> key >> kb) {
        std::getline(in, unit);
        // These are the installed sizes, not what is free at the moment. The kernel's kB is 1024
        // bytes, so 16000000 kB adds 16384000000.
        if (key == "MemTotal:" || key == "SwapTotal:")
            total += kb * 1024;
    }
    return total;
}

} // namespace

// The tests share one pattern. They set the hooks fx.in_settings and fx.in_table, which act on the
// dialogs while these are open, then call settings_flow() and look at the system afterwards. A
// hook has to be set before the flow starts, and the locals it captures by reference must outlive
// that flow. A slot named with _data supplies the rows for the slot of the same name without it.
class SettingsTest : public QObject {
    Q_OBJECT

    vxtest::WindowFixture fx;

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each data row, not just around each test function,
    // so the changes one row makes to the system are not meant to reach the next.
    void init() { fx.start(); }
    void cleanup() { fx.stop(); }

    void startup_texts_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::newRow("ed_xs") << "ed_xs"
                               << "4.0e11";
        QTest::newRow("ed_ys") << "ed_ys"
                               << "4.0e11";
        QTest::newRow("ed_ox") << "ed_ox"
                               << "-45";
        QTest::newRow("ed_oy") << "ed_oy"
                               << "-45";
        QTest::newRow("ed_oz") << "ed_oz"
                               << "0";
    }
    // Each row checks one edit's text. The stored values are checked again in every row, because
    // the texts alone would not show that the system agrees with them.
    void startup_texts()
    {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QCOMPARE(vxtest::main_edit(edit)->text(), text);
        const vx::SystemState& s = f_main()->system();
        QCOMPARE(s.body_count, 2);
        QCOMPARE(s.xs, 4e11);
        QCOMPARE(s.ys, 4e11);
        QCOMPARE(s.ox, -45);
        QCOMPARE(s.oy, -45);
        QCOMPARE(s.oz, 0);
    }

    void first_flow_texts()
    {
        QStringList seen;
        // The main window's edits are read while f_lp is open. By then they hold "4.000e+11" where
        // startup_texts() finds "4.0e11", so the flow has written them anew before it shows the
        // dialog.
        fx.in_settings = [&](vx::Tf_lp& d) {
            seen << component<QLineEdit>(&d, "ed_lp")->text()
                 << component<QLineEdit>(&d, "ed_tk")->text()
                 << component<QLineEdit>(&d, "ed_dt")->text() << vxtest::main_edit("ed_xs")->text()
                 << vxtest::main_edit("ed_ys")->text() << vxtest::main_edit("ed_ox")->text()
                 << vxtest::main_edit("ed_oy")->text() << vxtest::main_edit("ed_oz")->text();
        };
        fx.settings_flow();
        QCOMPARE(seen,
                 (QStringList{"2", "3640", "8640", "4.000e+11", "4.000e+11", "-45", "-45", "0"}));
        // The settings come first and the table second. A short run may be over before the next
        // check, which is why that check also accepts a picture that already has black pixels.
        QCOMPARE(fx.dialogs_shown, (QStringList{"f_lp", "f_dane"}));
        // The flow ends in a run.
        QVERIFY(f_main()->run_in_progress() || vxtest::black_pixels(vxtest::bvl()->picture()) > 0);
        QVERIFY(fx.wait_for_run());
        QVERIFY(fx.errors.isEmpty());
        // QCOMPARE treats doubles as equal within a small relative error. The exact comparison is
        // needed to show that rewriting the edit's text left xs untouched.
        VX_COMPARE_EXACT(f_main()->system().xs, 4e11);
    }

    // Table coordinates are column first, then row, and include the labels: column 0 holds the
    // names, row 0 the body numbers. Body n is column n here but bodies[n - 1] in the system.
    void default_table_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        const char* labels[] = {"masa", "x", "y", "z", "Vx", "Vy", "Vz"};
        QTest::newRow("corner") << 0 << 0 << "";
        for (int row = 1; row <= 7; ++row)
            QTest::addRow("label %d", row) << 0 << row << labels[row - 1];
        QTest::newRow("heading 1") << 1 << 0 << "1";
        QTest::newRow("heading 2") << 2 << 0 << "2";
        // Of these 14 cells four differ from zero: the two masses, the second body's x (row 2) and
        // its Vy (row 6).
        for (int col = 1; col <= 2; ++col)
            for (int row = 1; row <= 7; ++row) {
                QString text = "0.0000e+00";
                if (col == 1 && row == 1)
                    text = "2.0000e+30";
                if (col == 2 && row == 1)
                    text = "6.0000e+24";
                if (col == 2 && row == 2)
                    text = "1.5000e+11";
                if (col == 2 && row == 6)
                    text = "3.0000e+04";
                QTest::addRow("body %d row %d", col, row) << col << row << text;
            }
        QTest::newRow("no third body") << 3 << 1 << "";
    }
    void default_table()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QString, text);
        QString shown;
        // The cell is read inside the hook, while the table is showing, and compared only after
        // the flow has returned.
        fx.in_table = [&](vx::Tf_dane& d) { shown = d.cell(col, row); };
        fx.settings_flow();
        QCOMPARE(shown, text);
        QVERIFY(fx.wait_for_run());
    }

    // 2 -> 3 keeps both bodies and adds a cleared one; 3 -> 2 drops it,
    // and growing again brings a cleared third body, not the dropped one.
    void grow_and_shrink()
    {
        // The comparisons further down need the bodies as they were before the first flow, so they
        // are copied here.
        const vx::SystemState before = vx::copy_state(f_main()->system());
        QStringList third;
        // The hook runs later, in settings_flow(), when this call's n is gone, so n is captured by
        // value. The pointer stays good because the callers pass string literals.
        auto count = [&](const char* n) {
            fx.in_settings = [n](vx::Tf_lp& d) { component<QLineEdit>(&d, "ed_lp")->setText(n); };
        };

        count("3");
        fx.in_table = [&](vx::Tf_dane& d) {
            // The column is read before anything is typed into it, so it shows the third body just
            // as the flow added it: heading "3" and seven zeros.
            third.clear();
            for (int row = 0; row <= 7; ++row)
                third << d.cell(3, row);
            // The non-zero mass makes the third body active and marks it, so that it can be told
            // from a cleared one after the table has shrunk and grown again.
            vxtest::type_into_cell(3, 1, "5e20");
            vxtest::type_into_cell(3, 2, "3e11");
            vxtest::type_into_cell(3, 6, "2e4");
        };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        QCOMPARE(third, (QStringList{"3", "0.0000e+00", "0.0000e+00", "0.0000e+00", "0.0000e+00",
                                     "0.0000e+00", "0.0000e+00", "0.0000e+00"}));
        QCOMPARE(f_main()->system().body_count, 3);
        QVERIFY(same_input(f_main()->system().bodies[0], before.bodies[0]));
        QVERIFY(same_input(f_main()->system().bodies[1], before.bodies[1]));
        QCOMPARE(f_main()->system().bodies[2].mass, 5e20);
        QVERIFY(f_main()->system().bodies[2].active);

        count("2");
        int columns = -1;
        fx.in_table = [&](vx::Tf_dane& d) {
            // The grid's model does not count the label column, so one is added: two bodies give 2
            // + 1 = 3.
            columns = component<QTableView>(&d, "grid")->model()->columnCount() + 1;
        };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        QCOMPARE(columns, 3);
        QCOMPARE(f_main()->system().body_count, 2);
        QVERIFY(same_input(f_main()->system().bodies[0], before.bodies[0]));
        QVERIFY(same_input(f_main()->system().bodies[1], before.bodies[1]));

        count("3");
        // This hook types nothing. Had the dropped body come back, its mass would read
        // "5.0000e+20" here and the body would be active.
        fx.in_table = [&](vx::Tf_dane& d) { third = QStringList{d.cell(3, 1)}; };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        QCOMPARE(third, QStringList{"0.0000e+00"});
        QVERIFY(!f_main()->system().bodies[2].active);
        QVERIFY(fx.errors.isEmpty());
    }

    // A count of 0 or less stores the settings and ends the flow before
    // the table: no table, no run, the old bodies untouched.
    void count_zero_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("stored");
        QTest::newRow("0") << "0" << 0;
        // A negative count is stored as it is, not raised to 0, so code that uses body_count has
        // to cope with values below zero.
        QTest::newRow("-3") << "-3" << -3;
        // Spaces before the number are accepted, while the space after it in bad_count_data() is
        // an error.
        QTest::newRow("spaces before") << "  0" << 0;
    }
    void count_zero()
    {
        QFETCH(QString, count);
        QFETCH(int, stored);
        const vx::SystemState before = vx::copy_state(f_main()->system());
        fx.in_settings = [&](vx::Tf_lp& d) {
            component<QLineEdit>(&d, "ed_lp")->setText(count);
            component<QLineEdit>(&d, "ed_dt")->setText("100");
            component<QLineEdit>(&d, "ed_tk")->setText("2.5");
            // This edit belongs to the main window, not to f_lp. Its value must be stored as well,
            // although the flow ends early.
            vxtest::main_edit("ed_oz")->setText("30");
        };
        fx.settings_flow();
        QCOMPARE(fx.dialogs_shown, QStringList{"f_lp"});
        QVERIFY(!f_main()->run_in_progress());
        // A null picture means that nothing has been drawn since the window started, which is
        // stronger than finding no run in progress.
        QVERIFY(vxtest::bvl()->picture().isNull());
        const vx::SystemState& s = f_main()->system();
        QCOMPARE(s.body_count, stored);
        QCOMPARE(s.dt, 100.0);
        QCOMPARE(s.steps, 2.5);
        QCOMPARE(s.oz, 30);
        // Both bodies are still readable although body_count is now 0 or -3. In this state the
        // count does not tell how many bodies the array holds.
        QVERIFY(same_input(s.bodies[0], before.bodies[0]));
        QVERIFY(same_input(s.bodies[1], before.bodies[1]));
        QVERIFY(fx.errors.isEmpty());
    }

    // A count that text_to_count rejects stores nothing of f_lp; the error
    // box shows the message with its full stop.
    void bad_count_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("error");
        QTest::newRow("abc") << "abc"
                             << "'abc' is not a valid integer value.";
        QTest::newRow("empty") << ""
                               << "'' is not a valid integer value.";
        QTest::newRow("space after") << "7 "
                                     << "'7 ' is not a valid integer value.";
        QTest::newRow("Polish letters") << "pięć"
                                        << "'pięć' is not a valid integer value.";
    }
    void bad_count()
    {
        QFETCH(QString, count);
        QFETCH(QString, error);
        // The time step and the number of steps are valid on their own. They are changed to show
        // that a bad count holds them back too: dt stays 8640 and steps 3640.
        fx.in_settings = [&](vx::Tf_lp& d) {
            component<QLineEdit>(&d, "ed_lp")->setText(count);
            component<QLineEdit>(&d, "ed_dt")->setText("100");
            component<QLineEdit>(&d, "ed_tk")->setText("7");
        };
        fx.settings_flow();
        // Comparing the whole list also proves that just one error box appeared.
        QCOMPARE(fx.errors, QStringList{error});
        QCOMPARE(fx.dialogs_shown, QStringList{"f_lp"});
        QVERIFY(!f_main()->run_in_progress());
        const vx::SystemState& s = f_main()->system();
        QCOMPARE(s.body_count, 2);
        QCOMPARE(s.dt, 8640.0);
        QCOMPARE(s.steps, 3640.0);
        // The dialog keeps the user's texts.
        QCOMPARE(component<QLineEdit>(f_lp(), "ed_lp")->text(), count);
        QCOMPARE(component<QLineEdit>(f_lp(), "ed_dt")->text(), QString("100"));
    }

    // The time step and the number of steps are written with the regional
    // decimal separator, and a comma becomes a point.
    void regional_separator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("dt");
        QTest::addColumn<QString>("text");
        QTest::newRow("C") << "C" << 0.5 << "0.5";
        QTest::newRow("Polish") << "pl_PL" << 0.5 << "0.5";
        // German writes 1.5e-7 as "1,5E-7", and the edit must show "1.5E-7": the comma is
        // replaced, the capital E stays.
        QTest::newRow("German, scientific") << "de_DE" << 1.5e-7 << "1.5E-7";
    }
    void regional_separator()
    {
        QFETCH(QString, locale);
        QFETCH(double, dt);
        QFETCH(QString, text);
        // A default-constructed QLocale takes the current default, so this keeps the setting to go
        // back to. The default holds for the whole process.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.dt = dt; }));
        QString shown;
        fx.in_settings = [&](vx::Tf_lp& d) { shown = component<QLineEdit>(&d, "ed_dt")->text(); };
        fx.settings_flow();
        // The locale is put back before the checks below, since a failing check leaves the
        // function at once and would carry the foreign locale into later tests.
        QLocale::setDefault(before);
        QVERIFY(fx.wait_for_run());
        QCOMPARE(shown, text);
        VX_COMPARE_EXACT(f_main()->system().dt, dt);
    }

    // Each keystroke into ed_xs stores its value at once; the next run
    // uses the last one without any confirmation.
    void typing_into_ed_xs()
    {
        vxtest::main_edit("ed_xs")->clear();
        QCOMPARE(f_main()->system().xs, 0.0);
        // The values follow the text as it grows: "5" is 5, "5e" is still 5 because the exponent
        // has no digits yet, "5e1" is 50 and "5e11" is 5e11.
        const struct {
            char key;
            double xs;
        } typed[] = {{'5', 5}, {'e', 5}, {'1', 50}, {'1', 5e11}};
        for (const auto& t : typed) {
            QTest::keyClick(vxtest::main_edit("ed_xs"), t.key);
            VX_COMPARE_EXACT(f_main()->system().xs, t.xs);
        }
        // The expected picture is made from the stored system, not from the edit's text. QImage
        // equality covers the size too, so the drawing area's picture must be 640 by 443.
        const QImage expected = vxtest::reference_picture(f_main()->system(), 640, 443);
        fx.run();
        QVERIFY(vxtest::bvl()->picture() == expected);
    }

    // A mass that is not a number ends the reading of the table at that
    // body with the invalid-operation error, and the flow without a run.
    void nan_mass_data()
    {
        QTest::addColumn<QString>("mass");
        QTest::newRow("+NAN") << "+NAN";
        QTest::newRow("-NAN") << "-NAN";
    }
    void nan_mass()
    {
        QFETCH(QString, mass);
        fx.in_table = [&](vx::Tf_dane&) {
            vxtest::type_into_cell(1, 2, "7");    // body 1's x, read before the mass fails
            vxtest::type_into_cell(1, 1, mass);   // body 1's mass
            vxtest::type_into_cell(2, 1, "1e20"); // body 2's mass, never read
        };
        fx.settings_flow();
        QCOMPARE(fx.errors, QStringList{"Invalid floating point operation."});
        QVERIFY(!f_main()->run_in_progress());
        QVERIFY(vxtest::bvl()->picture().isNull());
        const vx::SystemState& s = f_main()->system();
        // The NaN itself is stored, and the reading stops there: the same body's x stays 0 in
        // spite of the typed 7, and the second body keeps 6e24. The check uses isnan because NaN
        // is not equal to itself.
        QVERIFY(std::isnan(s.bodies[0].mass));
        QCOMPARE(s.bodies[0].pos0.x, 0.0);
        QCOMPARE(s.bodies[1].mass, 6e24);
    }

    // Texts that the user changed are read by the lenient rules, those left
    // as written give the exact values back.
    void changed_texts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        // The table takes no comma as a decimal separator, so "1,5e11" is read as 1 and the rest
        // is dropped.
        QTest::newRow("comma ends the number") << 2 << "1,5e11" << 1.0;
        QTest::newRow("not a number") << 1 << "abc" << 0.0;
        QTest::newRow("empty") << 1 << "" << 0.0;
        // With the table's four decimals this value would look just like the old 6e24. It must
        // still count as changed and keep its extra digit.
        QTest::newRow("more digits than shown") << 1 << "6.0000001e24" << 6.0000001e24;
    }
    void changed_texts()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(double, value);
        fx.in_table = [&](vx::Tf_dane&) { vxtest::type_into_cell(2, row, typed); };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        const vx::TBody& b = f_main()->system().bodies[1];
        VX_COMPARE_EXACT(row == 1 ? b.mass : b.pos0.x, value);
        // The active flag follows the mass: "abc" and the empty text give mass 0 and an inactive
        // body, while a changed x leaves the body active.
        QCOMPARE(b.active, b.mass != 0);
    }

    // What the user typed into the cell being edited when the dialog
    // closes is what the table gives back.
    void cell_being_edited()
    {
        fx.in_table = [](vx::Tf_dane&) {
            // The model counts from 0 without labels, row first, so this is the second body's
            // mass. Making the cell current opens its editor, which takes the focus.
            vxtest::grid()->setCurrentIndex(vxtest::grid()->model()->index(0, 1));
            QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor);
            // Without the selection the keys would be added to the old text. No Enter follows, so
            // closing the dialog has to commit the text.
            editor->selectAll();
            QTest::keyClicks(editor, "7e24");
        };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        VX_COMPARE_EXACT(f_main()->system().bodies[1].mass, 7e24);

        // The next showing's editor shows the cell as written anew.
        QString editor_text;
        fx.in_table = [&](vx::Tf_dane&) {
            // The hook selects no cell, so the dialog must open an editor by itself, on the mass
            // cell that was current last time. The macro waits because the editor may appear only
            // after some events are handled.
            QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            editor_text = qobject_cast<QLineEdit*>(QApplication::focusWidget())->text();
        };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        QCOMPARE(editor_text, QString("7.0000e+24"));
        VX_COMPARE_EXACT(f_main()->system().bodies[1].mass, 7e24);
    }

    // Escape and Enter leave the dialogs open: no default or cancel button.
    void dialogs_stay_open_data()
    {
        QTest::addColumn<bool>("table");
        QTest::addColumn<int>("key");
        QTest::newRow("f_lp Escape") << false << int(Qt::Key_Escape);
        QTest::newRow("f_lp Enter") << false << int(Qt::Key_Return);
        QTest::newRow("f_dane Escape") << true << int(Qt::Key_Escape);
        QTest::newRow("f_dane Enter") << true << int(Qt::Key_Return);
    }
    void dialogs_stay_open()
    {
        QFETCH(bool, table);
        QFETCH(int, key);
        // It starts as false so that a press() that never runs, or that leaves early at its own
        // check, still fails the test at the end.
        bool open_after = false;
        auto press = [&](QDialog& d, QPushButton* ok) {
            QVERIFY(!ok->isDefault() && !ok->autoDefault());
            // The focused widget may consume the key, so the key is sent to the dialog as well.
            // Visibility is read inside the hook, because the flow closes the dialog later in any
            // case.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QTest::keyClick(&d, Qt::Key(key));
            open_after = d.isVisible();
        };
        if (table)
            fx.in_table = [&](vx::Tf_dane& d) { press(d, component<QPushButton>(&d, "btn_ok")); };
        else
            fx.in_settings = [&](vx::Tf_lp& d) { press(d, component<QPushButton>(&d, "btn_ok")); };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        QVERIFY(open_after);
    }

    // The 1.23456789e30 of a loaded file survives a flow in which the user
    // touched nothing, and so does every digit of xs.
    void untouched_values_stay_exact()
    {
        const QString path = QDir(QDir::tempPath()).filePath("vexorbia_exact_test.ssf");
        {
            // Binary mode keeps the line ends exactly as given. The inner block closes the stream,
            // so the text is on disk before open_system() reads it.
            std::ofstream out(path.toStdString(), std::ios::binary);
            // The 2 in the first line matches the two body lines, and each of those gives mass,
            // position and velocity in the order of the table's rows.
            out << "0.961 2 8640 3640 4.123456789e11 4e11 0\r\n"
                   "1.23456789e30 0 0 0 0 0 0\r\n"
                   "6e24 1.5e11 0 0 0 30000 0\r\n"
                   "-45 -45 0\r\n";
        }
        f_main()->open_system(path);
        // The file goes before the first check, so a failure leaves nothing behind in the
        // temporary directory.
        QFile::remove(path);
        QCOMPARE(vxtest::main_edit("ed_xs")->text(), QString("4.123e+11"));
        VX_COMPARE_EXACT(f_main()->system().xs, 4.123456789e11);
        QString shown;
        fx.in_table = [&](vx::Tf_dane& d) { shown = d.cell(1, 1); };
        fx.settings_flow();
        QVERIFY(fx.wait_for_run());
        QCOMPARE(shown, QString("1.2346e+30"));
        // The cell shows 1.2346e+30. Reading that text back would lose digits, so an untouched
        // cell has to return the stored number, and ed_xs likewise despite its "4.123e+11".
        VX_COMPARE_EXACT(f_main()->system().bodies[0].mass, 1.23456789e30);
        VX_COMPARE_EXACT(f_main()->system().xs, 4.123456789e11);
        QVERIFY(fx.errors.isEmpty());
    }

    // When the new bodies do not fit in memory the old ones stay and the
    // error box says so.
    void out_of_memory()
    {
        // Seven doubles of input take 56 bytes a body, so this count needs more than 120e9 bytes
        // for them alone. With plenty of memory the allocation could succeed, and the test would
        // then prove nothing.
        if (memory_and_swap() > 200e9)
            QSKIP("this machine might find room for 2147483647 bodies");
        const vx::SystemState before = vx::copy_state(f_main()->system());
        fx.in_settings = [](vx::Tf_lp& d) {
            component<QLineEdit>(&d, "ed_lp")->setText("2147483647");
        };
        fx.settings_flow();
        // The message names both the count asked for and the count kept, so the failure must be
        // noticed while the old count is still known.
        QCOMPARE(fx.errors, QStringList{"Brak pamięci dla 2147483647 ciał; układ zachowuje swoje "
                                        "ciała w liczbie 2."});
        QCOMPARE(fx.dialogs_shown, QStringList{"f_lp"});
        QCOMPARE(f_main()->system().body_count, 2);
        QVERIFY(same_input(f_main()->system().bodies[0], before.bodies[0]));
        QVERIFY(same_input(f_main()->system().bodies[1], before.bodies[1]));
        QVERIFY(!f_main()->run_in_progress());
    }
};

// QTEST_MAIN supplies main() with an application object for the widgets. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
