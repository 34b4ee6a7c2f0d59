// SPDX-License-Identifier: MIT
// The window in Polish and in English: the choice of the language, every
// text of the windows in both, Qt's own texts in the same language, and
// the fault messages the same in both.
#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>

#include <cerrno>
#include <cstring>
#include <new>

#include "app/f_main.h"
#include "app/language.h"
#include "io/file_error.h"
#include "sim/fp.h"
#include "sim/out_of_memory.h"
#include "sim/run.h"
#include "text/number_text.h"
#include "ui/exact_text.h"
#include "ui/f_dane.h"
#include "ui/f_lp.h"
#include "ui/prompts.h"
#include "window_fixture.h"

using vx::Language;
using vxtest::component;
using vxtest::f_main;

namespace {

// This catches only words that contain such a letter: "Zamknij" has none and would pass. That is
// why nothing_untranslated() also looks each text up in the table.
const QRegularExpression polish_letter("[ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]");

// The first three fields tell text_of() where to look, and the last two hold the expected result.
// For a "row" entry, object is the row number written as text, so "1" with "masa" means row 1 of
// the body table. A new text in a window needs an entry here, or nothing_untranslated() fails.
struct Text {
    const char* window; // f_main, f_lp, f_dane, help, opd, svd
    const char* object; // the component, or "" for the window itself
    const char* what;   // text, hint, title, filter, or row (a label of the body table)
    const char* polish;
    const char* english;
};

// Every text of the windows.
const Text texts[] = {
    {"f_main", "", "title",
     "Vexorbia v. 0.961 [5.XI.2k] – symulacja ruchu ciał pod wpływem grawitacji",
     "Vexorbia v. 0.961 [5.XI.2k] – simulation of bodies moving under gravity"},
    {"f_main", "btn_gensys", "text", "Ustawienia", "Settings"},
    {"f_main", "btn_gensys", "hint", "Ustawienia (F2)", "Settings (F2)"},
    {"f_main", "btn_run", "hint", "Zapuść w ruch! (F5, Ctrl+R)", "Set in motion! (F5, Ctrl+R)"},
    {"f_main", "btn_open", "hint", "Wczytaj System (Ctrl+O)", "Load System (Ctrl+O)"},
    {"f_main", "btn_save", "hint", "Zapisz System (Ctrl+S)", "Save System (Ctrl+S)"},
    {"f_main", "Label1", "text", "obszar obserwacji", "observed area"},
    {"f_main", "Label2", "text", "oddalenie", "distance"},
    {"f_main", "Label6", "text", "rot OX", "rot OX"},
    {"f_main", "Label3", "text", "rot OY", "rot OY"},
    {"f_main", "Label4", "text", "rot OZ", "rot OZ"},
    {"f_main", "btn_cancel", "text", "Przerwij", "Stop"},
    {"f_main", "btn_cancel", "hint", "Przerwij ruch (Esc)", "Stop the motion (Esc)"},
    {"opd", "", "title", "Wybierz plik z systemem do otwarcia", "Choose a system file to open"},
    {"opd", "", "filter", "Pliki z systemami (*.ssf)", "System files (*.ssf)"},
    {"svd", "", "title", "Zapisz System do pliku", "Save System to a file"},
    {"svd", "", "filter", "Pliki z systemami (*.ssf)", "System files (*.ssf)"},
    {"f_lp", "", "title", "Uprzejmie proszę...", "System settings"},
    {"f_lp", "lab1", "text", "Podaj liczbę ciał", "Body count"},
    {"f_lp", "Label2", "text", "Krok czasowy", "Time step"},
    {"f_lp", "Label1", "text", "Ilość kroków", "Step count"},
    {"f_lp", "btn_ok", "text", "OK", "OK"},
    {"f_dane", "", "title", "Parametry początkowe układu", "Initial parameters of the system"},
    {"f_dane", "Label1", "text",
     "Podaj dla każdego ciała jego masę, początkowe współrzędne położenia i prędkość "
     "początkową",
     "Enter each body's mass, its initial position coordinates and its initial velocity"},
    {"f_dane", "btn_ok", "text", "OK", "OK"},
    {"f_dane", "1", "row", "masa", "mass"},
    {"f_dane", "2", "row", "x", "x"},
    {"f_dane", "3", "row", "y", "y"},
    {"f_dane", "4", "row", "z", "z"},
    {"f_dane", "5", "row", "Vx", "Vx"},
    {"f_dane", "6", "row", "Vy", "Vy"},
    {"f_dane", "7", "row", "Vz", "Vz"},
    {"help", "", "title", "Vexorbia – pomoc", "Vexorbia – help"},
    {"help", "help_close", "text", "Zamknij", "Close"},
};

QWidget* window_named(const QString& name)
{
    // The main window is the root under which the other windows are looked up, so it is returned
    // directly.
    return name == "f_main" ? static_cast<QWidget*>(f_main()) : component<QWidget>(f_main(), name);
}

QString text_of(const Text& t)
{
    QWidget* window = window_named(QLatin1String(t.window));
    const QString what = QLatin1String(t.what);
    // Row labels are cells in column 0 of the body table, not widgets with names, so this case is
    // settled before any widget is looked up.
    if (what == "row")
        return vxtest::f_dane()->cell(0, QByteArray(t.object).toInt());
    QWidget* w = *t.object ? component<QWidget>(window, QLatin1String(t.object)) : window;
    if (what == "title")
        return w->windowTitle();
    if (what == "hint")
        return w->toolTip();
    // Joining the filters makes an unexpected second one show up as a mismatch instead of being
    // overlooked.
    if (what == "filter")
        return static_cast<QFileDialog*>(w)->nameFilters().join(u';');
    // What remains is a "text" entry, which must name a label or a button: whatever is not a label
    // is cast to a button without a check.
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    return static_cast<QAbstractButton*>(w)->text();
}

bool inside_file_dialog(const QWidget* w)
{
    // The search starts at the widget itself, so the file dialog counts as being inside, along
    // with its title.
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QFileDialog*>(w))
            return true;
    return false;
}

// Every text that the windows show the user, but the numbers of the edits,
// the body table and the progress, and the file dialogs' own texts.
QStringList shown_texts()
{
    QStringList shown;
    // findChildren() leaves out the widget it is called on, so the main window is added by hand.
    // It goes down through all levels and also returns hidden widgets and child dialogs, so no
    // window has to be opened first.
    QList<QWidget*> widgets{f_main()};
    widgets += f_main()->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (inside_file_dialog(w) || w->objectName() == "help_text" ||
            w->objectName() == "run_info")
            continue;
        // Only windows show their title to the user, so a title on an inner widget is not
        // collected.
        if (w->isWindow())
            shown << w->windowTitle();
        shown << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w))
            shown << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            shown << button->text();
    }
    // Column 0 holds the row labels, from mass in row 1 to Vz in row 7. They are cell contents and
    // so are missed by the loop over the widgets.
    for (int row = 1; row <= 7; ++row)
        shown << vxtest::f_dane()->cell(0, row);
    // A null QString compares equal to an empty one, so this drops the blank tooltips, titles and
    // labels, which have no entry in the table.
    shown.removeAll(QString());
    return shown;
}

std::string read_text(const QString& path)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // string, which differs from the "old" that qt_texts() expects.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Lets a test data column hold an exception_ptr. The macro has to stand at global scope, hence its
// place after the unnamed namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

class LanguageTest : public QObject {
    Q_OBJECT

    vxtest::WindowFixture fx;

    // init() has already started a window by the time a test calls this, so that one is stopped
    // first and a new one is started with the language already chosen. Pointers to widgets of the
    // earlier window must not be used afterwards.
    void start_in(Language language)
    {
        fx.stop();
        vx::use_language(language);
        fx.start();
    }

private Q_SLOTS:
    void init() { fx.start(); }
    void cleanup()
    {
        fx.stop();
        // The language is state shared by the whole program and outlives the window. Putting
        // Polish back lets the next test's init() start from the same point, whatever this test
        // chose.
        vx::use_language(Language::polish);
    }

    void choice_data()
    {
        // An empty option stands for no --lang. Each environment string is NAME=value, and english
        // being false means that Polish is expected.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("english");
        QTest::newRow("pl_PL") << "" << QStringList{"LANG=pl_PL.UTF-8"} << false;
        QTest::newRow("en_GB") << "" << QStringList{"LANG=en_GB.UTF-8"} << true;
        // A language that is neither Polish nor English gives English, whereas C, POSIX and an
        // empty environment below give Polish.
        QTest::newRow("de_DE") << "" << QStringList{"LANG=de_DE.UTF-8"} << true;
        QTest::newRow("C") << "" << QStringList{"LANG=C"} << false;
        QTest::newRow("C.UTF-8") << "" << QStringList{"LC_ALL=C.UTF-8"} << false;
        QTest::newRow("POSIX") << "" << QStringList{"LC_ALL=POSIX"} << false;
        QTest::newRow("unset") << "" << QStringList{} << false;
        // The two variables disagree on purpose here and in the next row, so the result shows
        // which one wins: LC_ALL, and then LC_MESSAGES, over LANG.
        QTest::newRow("LC_ALL before LANG")
            << "" << QStringList{"LC_ALL=en_US.UTF-8", "LANG=pl_PL.UTF-8"} << true;
        QTest::newRow("LC_MESSAGES before LANG")
            << "" << QStringList{"LC_MESSAGES=pl_PL.UTF-8", "LANG=en_GB.UTF-8"} << false;
        QTest::newRow("LANGUAGE, Polish first")
            << "" << QStringList{"LANGUAGE=pl:en", "LANG=en_GB.UTF-8"} << false;
        // Only the first entry of the list decides: "de:pl" gives English although Polish is
        // second and LANG is Polish too.
        QTest::newRow("LANGUAGE, Polish second")
            << "" << QStringList{"LANGUAGE=de:pl", "LANG=pl_PL.UTF-8"} << true;
        // LANGUAGE has no effect when the locale is C: the "en" is ignored and the result is
        // Polish.
        QTest::newRow("LANGUAGE under C") << "" << QStringList{"LANGUAGE=en", "LANG=C"} << false;
        QTest::newRow("pl with a modifier") << "" << QStringList{"LANG=pl_PL@euro"} << false;
        QTest::newRow("--lang en over pl_PL") << "en" << QStringList{"LANG=pl_PL.UTF-8"} << true;
        QTest::newRow("--lang pl over en_GB") << "pl" << QStringList{"LANG=en_GB.UTF-8"} << false;
        QTest::newRow("--lang en, unset") << "en" << QStringList{} << true;
    }
    void choice()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, environment);
        QFETCH(bool, english);
        // The environment is built from nothing but the row's strings, so the variables of the
        // machine that runs the test have no influence.
        QProcessEnvironment env;
        for (const QString& e : environment)
            env.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
        QCOMPARE(vx::chosen_language(option, env) == Language::english, english);
    }

    void bad_option()
    {
        // The option is stricter than the environment: LANG=de_DE.UTF-8 falls back to English, but
        // "de" given as the option is refused with an exception.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 vx::chosen_language("de", QProcessEnvironment()));
    }

    void all_texts_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("entry");
        // Each table entry becomes two rows, one for each language. A row carries just the index
        // of its entry, so Text need not be a type that Qt can store, and the row's name tells
        // which widget failed.
        for (bool english : {false, true})
            for (int i = 0; i < int(std::size(texts)); ++i)
                QTest::addRow("%s %s %s %s", english ? "en" : "pl", texts[i].window,
                              texts[i].object, texts[i].what)
                    << english << i;
    }
    void all_texts()
    {
        QFETCH(bool, english);
        QFETCH(int, entry);
        start_in(english ? Language::english : Language::polish);
        const Text& t = texts[entry];
        QCOMPARE(text_of(t), QString::fromUtf8(english ? t.english : t.polish));
    }

    // The drawing area's menu and its save dialogs in both languages.
    void picture_menu()
    {
        // Each name is the object name of a QAction under the drawing area. The energy action is
        // expected only in a build with charts, so its entry depends on the same macro.
        const struct {
            const char* name;
            const char* polish;
            const char* english;
        } actions[] = {
            {"act_save_png", "Zapisz obraz jako PNG…", "Save the picture as PNG…"},
            {"act_save_svg", "Zapisz ślady jako SVG…", "Save the trails as SVG…"},
            {"act_copy", "Kopiuj obraz", "Copy the picture"},
            {"act_colours", "Każde ciało w swoim kolorze", "Each body in its own colour"},
            {"act_restore_view", "Przywróć widok z ruchu", "Restore the run's view"},
            {"act_too_long",
             "Ruch za długi, by go zachować: kolory i SVG tylko dla krótszego ruchu lub w "
             "vexorbia-cli",
             "Too long to keep: colours and SVG need a shorter run, or vexorbia-cli"},
#ifdef VEXORBIA_HAVE_CHARTS
            {"act_energy", "Energia w czasie…", "Energy over time…"},
#endif
        };
        for (const bool english : {false, true}) {
            start_in(english ? Language::english : Language::polish);
            // Looked up again on each pass, because start_in() has replaced the window that the
            // last pass used.
            QWidget* area = component<QWidget>(f_main(), "bvl");
            for (const auto& a : actions)
                QCOMPARE(component<QAction>(area, a.name)->text(),
                         QString::fromUtf8(english ? a.english : a.polish));
            QCOMPARE(component<QFileDialog>(f_main(), "svd_png")->windowTitle(),
                     QString::fromUtf8(english ? "Save the picture to a file"
                                               : "Zapisz obraz do pliku"));
            QCOMPARE(
                component<QFileDialog>(f_main(), "svd_svg")->windowTitle(),
                QString::fromUtf8(english ? "Save the trails to a file" : "Zapisz ślady do pliku"));
        }
    }

    // No text of the windows is left out of the table, so none is left
    // untranslated; and none in English still has a Polish letter.
    void nothing_untranslated()
    {
        start_in(Language::english);
        // Here the table is used the other way round from all_texts(): that test goes from entry
        // to widget, this one from widget to entry. Together they show that the entries are right
        // and that no shown text lacks one. Equal texts such as the two "OK" buttons merge in the
        // set.
        QSet<QString> known;
        for (const Text& t : texts)
            known << QString::fromUtf8(t.english);
        for (const QString& shown : shown_texts()) {
            QVERIFY2(known.contains(shown), qPrintable("not in the table: " + shown));
            QVERIFY2(!shown.contains(polish_letter), qPrintable(shown));
        }
        // shown_texts() skips the help text, which is too long for the table, so it gets its own
        // checks: no Polish letters, and the English phrases below present.
        const QString help = component<QLabel>(f_main(), "help_text")->text();
        QVERIFY2(!help.contains(polish_letter), qPrintable(help));
        for (const char* part : {"0.961",
                                 "Body count",
                                 "Time step",
                                 "seconds (s)",
                                 "Step count",
                                 "mass",
                                 "kilograms (kg)",
                                 "metres (m)",
                                 "metres per second (m/s)",
                                 "observed area",
                                 "distance",
                                 "rot OX",
                                 "whole degrees",
                                 "Keys:",
                                 "Set in motion!",
                                 "F5, Ctrl+R",
                                 "Esc",
                                 "Quit",
                                 "Ctrl+Q",
                                 "drag",
                                 "wheel",
                                 "double click",
                                 "right click",
                                 "dropped",
                                 "Enter in the body table"})
            QVERIFY2(help.contains(QLatin1String(part)), part);
    }

    // Qt's own texts speak the window's language: the file dialog's labels
    // and the question before a file is replaced.
    void qt_texts_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("question");
        // The expected button texts include the "&" that marks the keyboard mnemonic, as the
        // button's text() returns it.
        QTest::addColumn<QString>("no");
        QTest::newRow("pl") << false << "old.ssf już istnieje.\nCzy chcesz go zastąpić?"
                            << "&Nie";
        QTest::newRow("en") << true << "old.ssf already exists.\nDo you want to replace it?"
                            << "&No";
    }
    void qt_texts()
    {
        QFETCH(bool, english);
        QFETCH(QString, question);
        QFETCH(QString, no);
        start_in(english ? Language::english : Language::polish);
        const QString look_in = component<QLabel>(window_named("opd"), "lookInLabel")->text();
        // Only the English wording is fixed. In Polish the label merely has to differ from it, so
        // the test does not depend on Qt's exact translation.
        QCOMPARE(look_in == "Look in:", english);
        // Qt's texts that take the default locale (the dialogs' kinds of
        // files) follow the language too; the numbers keep the system's
        // decimal separator.
        QCOMPARE(QLocale().formattedDataSize(3), QString(english ? "3 bytes" : "3 bajty"));
        // QLocale() is the program's default locale, which follows the chosen language, while
        // QLocale::system() is the user's own. A Polish system with an English window must still
        // use a decimal comma.
        QCOMPARE(QString(QChar(vx::decimal_separator())), QLocale::system().decimalPoint());

        QTemporaryDir dir;
        const QString old = dir.filePath("old.ssf");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the save dialog finds it there.
        std::ofstream(old.toStdString(), std::ios::binary) << "old";
        // The question about replacing a file is asked by QFileDialog itself, so the real dialog
        // has to open.
        fx.real_file_dialogs = true;
        auto answers = std::make_shared<vxtest::DialogAnswers>();
        answers->files = QStringList{old};
        vxtest::answer_dialogs(answers);
        // The answers are read right after the click, so the test relies on the dialog and its
        // question being over when mouseClick() returns.
        QTest::mouseClick(vxtest::tool_button("btn_save"), Qt::LeftButton);
        answers->done = true;
        // Comparing whole lists also shows that the question was asked exactly once.
        QCOMPARE(answers->questions, QStringList{question});
        QVERIFY2(answers->buttons.contains(no), qPrintable(answers->buttons.join(' ')));
        // The contents are unchanged, so the existing file was not replaced after the question.
        QCOMPARE(read_text(old), std::string("old"));
    }

    // Every message in the window's language but the conversion error and
    // the floating-point faults, which stay as they are; in English the
    // window says what the core says, word for word.
    void messages_in_the_window_language_data()
    {
        // An exception_ptr lets one column hold errors of different classes; the real class is
        // kept and comes back when the pointer is rethrown.
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("polish");
        QTest::addColumn<QString>("english"); // empty: the core's own text
        const auto file = [](const char* path, const std::string& reason) {
            return std::make_exception_ptr(vx::FileError(path, reason));
        };
        // The system's wording differs between platforms, so the rows build their input from
        // strerror() instead of a fixed text. The copy into a string matters because a later
        // strerror() call may overwrite its buffer.
        const std::string denied = std::strerror(EACCES);
        // The polish column holds the English text on purpose: this message is not translated.
        QTest::newRow("conversion error")
            << std::make_exception_ptr(vx::ConversionError("'abc' is not a valid integer value"))
            << "'abc' is not a valid integer value."
            << "";
        QTest::newRow("overflow") << std::make_exception_ptr(
                                         vx::FloatingPointError(vx::FpFault::overflow))
                                  << "Floating point overflow."
                                  << "";
        QTest::newRow("out of memory")
            << std::make_exception_ptr(vx::OutOfMemoryError()) << "Brak pamięci."
            << "";
        // The standard leaves the what() text of bad_alloc to the library, so the English column
        // is given in full instead of being compared with it.
        QTest::newRow("bad_alloc") << std::make_exception_ptr(std::bad_alloc()) << "Brak pamięci."
                                   << "Out of memory.";
        QTest::newRow("open denied")
            << file("a.ssf", "cannot open: " + denied) << "a.ssf: nie można otworzyć: brak dostępu."
            << "";
        // The path itself contains ": ", so a translation that cut the message at the first colon
        // would take "my" for the path and fail here.
        QTest::newRow("a path with a colon") << file("my: a.ssf", "cannot open: " + denied)
                                             << "my: a.ssf: nie można otworzyć: brak dostępu."
                                             << "";
        QTest::newRow("disk full")
            << file("x.png", std::string("cannot save: ") + std::strerror(ENOSPC))
            << "x.png: nie można zapisać: brak miejsca na urządzeniu."
            << "";
        // EXDEV stands for a system error without a Polish wording: the system's own text is kept
        // and marked as a system message, while the part before it is still translated.
        QTest::newRow("system text kept")
            << file("x.ssf", std::string("cannot read: ") + std::strerror(EXDEV))
            << QString("x.ssf: nie można odczytać: %1 (komunikat systemu).")
                   .arg(std::strerror(EXDEV))
            << "";
        // The translation reorders the sentence: the field name "ox" moves ahead of what was
        // expected, and the quoted input "1.5" is carried over unchanged.
        QTest::newRow("integer expected")
            << file("b.ssf", "line 4: expected an integer for ox, found \"1.5\"")
            << "b.ssf: wiersz 4: ox: oczekiwana liczba całkowita, znaleziono \"1.5\"."
            << "";
        // Here the field has a body number, so "vel0 y of body 12" has to become "vel0 y ciała 12"
        // with the number kept, and the end of the file appears without quotes.
        QTest::newRow("field of a body")
            << file("b.ssf",
                    "line 2: expected a real for vel0 y of body 12, found the end of the file")
            << "b.ssf: wiersz 2: vel0 y ciała 12: oczekiwana liczba rzeczywista, znaleziono koniec "
               "pliku."
            << "";
        QTest::newRow("end expected")
            << file("c.ssf",
                    "line 9: expected the end of the file after the view line, found \"7\"")
            << "c.ssf: wiersz 9: oczekiwany koniec pliku po wierszu widoku, znaleziono \"7\"."
            << "";
        QTest::newRow("too big") << file("/dev/urandom",
                                         "cannot read: a system file holds at most 128 MiB")
                                 << "/dev/urandom: nie można odczytać: plik z systemem ma najwyżej "
                                    "128 MiB."
                                 << "";
        QTest::newRow("refused run")
            << std::make_exception_ptr(
                   vx::RunRefused("The run cannot end: the number of steps is infinite"))
            << "Ruch nie może się skończyć: ilość kroków jest nieskończona."
            << "";
    }
    void messages_in_the_window_language()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, polish);
        QFETCH(QString, english);
        // Relies on Polish being the language in force when the test begins, as cleanup() leaves
        // it.
        QCOMPARE(vx::error_text(error), polish);
        // The window is not restarted: error_text() has to follow the language at the time of the
        // call, even for an error created before the switch.
        vx::use_language(Language::english);
        QString core;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            // The core's texts have no full stop and the window's do, so one is added: "cannot
            // open: ..." is compared as "cannot open: ...." only with its own ending.
            core = QString::fromUtf8(e.what()) + ".";
        }
        QCOMPARE(vx::error_text(error), english.isEmpty() ? core : english);
    }

    // The fault messages are the same in both languages.
    void faults_stay()
    {
        start_in(Language::english);
        fx.in_settings = [](vx::Tf_lp& d) { component<QLineEdit>(&d, "ed_lp")->setText("abc"); };
        fx.settings_flow();
        // Without this the second flow would enter "abc" again and fail in f_lp, before the body
        // table is reached.
        fx.in_settings = nullptr;
        fx.in_table = [](vx::Tf_dane&) { vxtest::type_into_cell(1, 1, "+NAN"); };
        fx.settings_flow();
        // Both flows add to the same list, so the order shows that the conversion error came from
        // the first and the floating-point fault from the second.
        QCOMPARE(fx.errors, (QStringList{"'abc' is not a valid integer value.",
                                         "Invalid floating point operation."}));
    }
};

QTEST_MAIN(LanguageTest)
#include "test_language.moc"
