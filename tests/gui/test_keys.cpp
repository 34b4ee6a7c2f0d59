// SPDX-License-Identifier: MIT
// The keyboard: every command's keys, Escape right after a dialog, and
// the help window.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/drawing_area.h"
#include "app/f_main.h"
#include "ui/f_lp.h"
#include "window_fixture.h"

using vxtest::component;
using vxtest::f_main;

namespace {

// Where a key that the user presses now arrives.
QWidget* key_target()
{
    // With no focused widget, as just after a dialog closes, the key goes to the active window;
    // that too can be null, so callers must check the result.
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
}

} // namespace

// Qt Test runs init and cleanup around each data row as well as each plain test, so a row that
// quits the program or leaves a run going does not reach the next one. The fixture collects the
// names of the dialogs shown and the error texts, and the tests read them afterwards.
class KeysTest : public QObject {
    Q_OBJECT

    vxtest::WindowFixture fx;

private Q_SLOTS:
    void init() { fx.start(); }
    void cleanup() { fx.stop(); }

    void commands_data()
    {
        // The command column is no name known to the program: commands() derives its expectations
        // from it. F5 and Ctrl+R share "run" and so must have the same effect.
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("command");
        QTest::newRow("Ctrl+O") << QKeySequence("Ctrl+O") << "open";
        QTest::newRow("Ctrl+S") << QKeySequence("Ctrl+S") << "save";
        QTest::newRow("F2") << QKeySequence("F2") << "settings";
        QTest::newRow("F5") << QKeySequence("F5") << "run";
        QTest::newRow("Ctrl+R") << QKeySequence("Ctrl+R") << "run";
        QTest::newRow("F1") << QKeySequence("F1") << "help";
        QTest::newRow("Ctrl+Q") << QKeySequence("Ctrl+Q") << "quit";
    }
    void commands()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, command);
        // The keys go to a text edit, not to the window, so a shortcut also has to work while the
        // user is typing in a field.
        QTest::keySequence(vxtest::main_edit("ed_xs"), key);
        QWidget* help = component<QWidget>(f_main(), "help");
        QVERIFY(fx.wait_for_run());
        const bool ran = !vxtest::bvl()->picture().isNull();
        // The list is compared in order, so f_lp must come before f_dane. The parentheses keep the
        // comma inside the braces from splitting the macro's arguments.
        QCOMPARE(fx.dialogs_shown, command == "open"       ? QStringList{"opd"}
                                   : command == "save"     ? QStringList{"svd"}
                                   : command == "settings" ? (QStringList{"f_lp", "f_dane"})
                                                           : QStringList{});
        // The settings command ends in a run as well, so it leaves a picture just as "run" does.
        QCOMPARE(ran, command == "run" || command == "settings");
        QCOMPARE(help->isVisible(), command == "help");
        QCOMPARE(f_main()->isVisible(), command != "quit");
        QVERIFY(fx.errors.isEmpty());
    }

    // During a run the commands that would touch the system take no keys;
    // Escape stops the run.
    void keys_during_a_run()
    {
        // The huge step count keeps the run going while the keys below are tried; a short run
        // could end by itself and prove nothing.
        QVERIFY(f_main()->change_system([&](vx::SystemState& s) { s.steps = 1e12; }));
        QTest::keyClick(f_main(), Qt::Key_F5);
        QVERIFY(f_main()->run_in_progress());
        for (const char* key : {"F2", "F5", "Ctrl+O", "Ctrl+S"})
            QTest::keySequence(f_main(), QKeySequence(key));
        QVERIFY(fx.dialogs_shown.isEmpty());
        QVERIFY(f_main()->run_in_progress());
        QTest::keyClick(f_main(), Qt::Key_Escape);
        // A run of 1e12 steps would not reach its end within this wait, so success means that
        // Escape stopped it.
        QVERIFY(fx.wait_for_run(5000));
        QVERIFY(fx.errors.isEmpty());
    }

    // The run that the settings flow starts stops on Escape pressed right
    // after the body table closed, wherever the key goes.
    void escape_right_after_a_dialog()
    {
        fx.in_settings = [](vx::Tf_lp& d) { component<QLineEdit>(&d, "ed_tk")->setText("1e12"); };
        fx.settings_flow();
        QVERIFY(f_main()->run_in_progress());
        // Activation returns to the main window through events, so for a moment there may be no
        // target at all; the macro processes events until one appears or a second has passed.
        QTRY_VERIFY_WITH_TIMEOUT(key_target(), 1000);
        QWidget* target = key_target();
        QCOMPARE(target->window(), f_main());
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(fx.wait_for_run(5000));
        QVERIFY(fx.errors.isEmpty());
    }

    // Tab runs through the edits in the window's own order, which the run
    // controls and the commands leave alone.
    void tab_order_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QStringList>("order");
        // The first name is repeated at the end to show that Tab wraps round: six names take five
        // key presses from ed_xs back to ed_xs.
        QTest::newRow("f_main") << false << QStringList{"ed_xs", "ed_ys", "ed_oy",
                                                        "ed_oz", "ed_ox", "ed_xs"};
        QTest::newRow("f_lp") << true << QStringList{"ed_lp", "btn_ok", "ed_tk", "ed_dt", "ed_lp"};
    }
    void tab_order()
    {
        QFETCH(bool, settings);
        QFETCH(QStringList, order);
        QStringList seen;
        // A failed check inside the lambda returns from the lambda alone. The list then stays
        // short, and the final comparison fails too.
        auto walk = [&](QWidget* first) {
            first->setFocus();
            QTRY_VERIFY(first->hasFocus());
            seen << first->objectName();
            for (int i = 1; i < order.size(); ++i) {
                // Each Tab goes to the widget focused at that moment, so the walk carries on from
                // where the last press led.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                seen << QApplication::focusWidget()->objectName();
            }
        };
        if (settings) {
            // The walk has to happen in the hook, while f_lp is open; once settings_flow()
            // returns, the dialog can no longer be walked.
            fx.in_settings = [&](vx::Tf_lp& d) { walk(component<QWidget>(&d, "ed_lp")); };
            fx.settings_flow();
            QVERIFY(fx.wait_for_run());
        } else {
            walk(vxtest::main_edit("ed_xs"));
        }
        QCOMPARE(seen, order);
    }

    // The help names every field with its unit, the keys, every way of the
    // mouse and of files, and the version.
    void help_lists_every_way_to_use_the_window()
    {
        QTest::keyClick(f_main(), Qt::Key_F1);
        const QString text = component<QLabel>(f_main(), "help_text")->text();
        // Each part is searched for as a substring, and a missing one is printed as the failure
        // message. The literals are UTF-8 because some hold Polish letters.
        for (const char* part : {"0.961",
                                 "Podaj liczbę ciał",
                                 "Krok czasowy",
                                 "(s)",
                                 "Ilość kroków",
                                 "masa",
                                 "(kg)",
                                 "(m)",
                                 "(m/s)",
                                 "obszar obserwacji",
                                 "oddalenie",
                                 "rot OX",
                                 "stopniach",
                                 "F5",
                                 "Ctrl+R",
                                 "Esc",
                                 "Ctrl+O",
                                 "Ctrl+S",
                                 "F2",
                                 "F1",
                                 "Ctrl+Q",
                                 "przeciągnięcie",
                                 "kółko",
                                 "dwuklik",
                                 "prawy przycisk",
                                 "upuszczony",
                                 "Enter w tabeli"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    }
};

QTEST_MAIN(KeysTest)
#include "test_keys.moc"
