// SPDX-License-Identifier: MIT
#include "ui/messages.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <QRegularExpression>

#include "io/file_error.h"
#include "sim/fp.h"
#include "sim/out_of_memory.h"
#include "sim/run.h"
#include "text/number_text.h"

namespace vx {

namespace {

// The system's text of a common error, said in the window's language; the
// text itself, marked as the system's, when it is none of them.
QString system_error(const QString& text)
{
    // The macro only marks each literal for the translation tools; the lookup itself is the `tr`
    // call below, made when a row matches.
    const struct {
        int error;
        const char* said;
    } known[] = {
        {ENOENT, QT_TRANSLATE_NOOP("vx::Messages", "nie ma takiego pliku ani katalogu")},
        {EACCES, QT_TRANSLATE_NOOP("vx::Messages", "brak dostępu")},
        {EPERM, QT_TRANSLATE_NOOP("vx::Messages", "operacja niedozwolona")},
        {EISDIR, QT_TRANSLATE_NOOP("vx::Messages", "to jest katalog")},
        {ENOTDIR, QT_TRANSLATE_NOOP("vx::Messages", "to nie jest katalog")},
        {ENOSPC, QT_TRANSLATE_NOOP("vx::Messages", "brak miejsca na urządzeniu")},
        {EDQUOT, QT_TRANSLATE_NOOP("vx::Messages", "przekroczony przydział dyskowy")},
        {EROFS, QT_TRANSLATE_NOOP("vx::Messages", "system plików tylko do odczytu")},
        {ENAMETOOLONG, QT_TRANSLATE_NOOP("vx::Messages", "zbyt długa nazwa pliku")},
        {ELOOP, QT_TRANSLATE_NOOP("vx::Messages", "zbyt wiele poziomów dowiązań symbolicznych")},
        {EIO, QT_TRANSLATE_NOOP("vx::Messages", "błąd wejścia/wyjścia")},
        {EFBIG, QT_TRANSLATE_NOOP("vx::Messages", "plik jest za duży")},
        {EMFILE, QT_TRANSLATE_NOOP("vx::Messages", "zbyt wiele otwartych plików")},
        {EBUSY, QT_TRANSLATE_NOOP("vx::Messages", "urządzenie lub zasób zajęty")},
    };
    // The fault arrives as text, without its error number, so each code is turned into the
    // system's own wording and compared whole. Anything extra before or after that wording
    // prevents the match.
    for (const auto& k : known)
        if (text == QString::fromLocal8Bit(std::strerror(k.error)))
            return Messages::tr(k.said);
    return Messages::tr("%1 (komunikat systemu)").arg(text);
}

// A field of a system file, as the parse errors name it.
QString field(const QString& name)
{
    const struct {
        const char* english;
        const char* said;
    } names[] = {
        {"the mass", QT_TRANSLATE_NOOP("vx::Messages", "masa")},
        {"the version", QT_TRANSLATE_NOOP("vx::Messages", "wersja")},
        {"the body count", QT_TRANSLATE_NOOP("vx::Messages", "liczba ciał")},
        {"the reserved field", QT_TRANSLATE_NOOP("vx::Messages", "pole zarezerwowane")},
        {"the value", QT_TRANSLATE_NOOP("vx::Messages", "wartość")},
    };
    // Names are compared whole, article included: "the mass" gives "masa", while "mass" would come
    // back unchanged.
    for (const auto& n : names)
        if (name == QLatin1String(n.english))
            return Messages::tr(n.said);
    return name; // dt, steps, xs, pos0 x, ...: the file's own names
}

// Translates what follows the path, working from the outer frame inwards. A verb frame is taken
// off and the rest goes through this function again, so "cannot open: not a regular file" becomes
// "nie można otworzyć: to nie jest zwykły plik".
QString reason(const QString& text)
{
    static const QRegularExpression verb(
        "^(cannot open|cannot read|cannot save|cannot write): (.*)$");
    static const QRegularExpression parse("^line (\\d+): expected (.*?), found (.*)$");
    // The lazy name leaves " of body 2" to the optional group; a greedy one would swallow it and
    // the body number would be lost.
    static const QRegularExpression expected("^(a real|an integer) for (.*?)(?: of body (\\d+))?$");
    static const QRegularExpression size_limit("^a system file holds at most (\\d+) MiB$");
    if (const auto m = verb.match(text); m.hasMatch()) {
        const QString v = m.captured(1);
        // The pattern lets only four verbs through, so the last branch needs no test. A verb added
        // to the pattern needs its own branch here and a place in the list in `file_fault`.
        const QString said =
            v == QLatin1String("cannot open")   ? Messages::tr("nie można otworzyć: %1")
            : v == QLatin1String("cannot read") ? Messages::tr("nie można odczytać: %1")
            : v == QLatin1String("cannot save") ? Messages::tr("nie można zapisać: %1")
                                                : Messages::tr("nie można pisać: %1");
        return said.arg(reason(m.captured(2)));
    }
    if (const auto m = parse.match(text); m.hasMatch()) {
        QString what;
        if (const auto e = expected.match(m.captured(2)); e.hasMatch()) {
            const QString kind = e.captured(1) == QLatin1String("a real")
                                     ? Messages::tr("liczba rzeczywista")
                                     : Messages::tr("liczba całkowita");
            // Without a body number the third group is empty and the field stands alone; "the
            // mass" with body 2 gives "masa ciała 2".
            const QString name =
                e.captured(3).isEmpty()
                    ? field(e.captured(2))
                    : Messages::tr("%1 ciała %2").arg(field(e.captured(2)), e.captured(3));
            what = Messages::tr("%1: oczekiwana %2").arg(name, kind);
        } else if (m.captured(2) == QLatin1String("the end of the file after the view line")) {
            what = Messages::tr("oczekiwany koniec pliku po wierszu widoku");
        } else {
            what = m.captured(2);
        }
        const QString found = m.captured(3) == QLatin1String("the end of the file")
                                  ? Messages::tr("koniec pliku")
                                  : m.captured(3);
        // One `arg` call with three texts fills the places in a single pass, so a "%2" inside the
        // found text stays as it is; chained calls would replace it.
        return Messages::tr("wiersz %1: %2, znaleziono %3").arg(m.captured(1), what, found);
    }
    if (const auto m = size_limit.match(text); m.hasMatch())
        return Messages::tr("plik z systemem ma najwyżej %1 MiB").arg(m.captured(1));
    if (text == QLatin1String("not a regular file"))
        return Messages::tr("to nie jest zwykły plik");
    if (text == QLatin1String("the file is read-only"))
        return Messages::tr("plik jest tylko do odczytu");
    if (text == QLatin1String("out of memory for the PNG encoder"))
        return Messages::tr("brak pamięci dla kodera PNG");
    // This has to stay last: one of the program's own texts that reached it would be marked as the
    // system's message.
    return system_error(text);
}

// A refused run's reason.
QString refused_run(const QString& text)
{
    const struct {
        const char* english;
        const char* said;
    } reasons[] = {
        {"The run cannot end: the time step is negative while dt * steps is positive",
         QT_TRANSLATE_NOOP("vx::Messages",
                           "Ruch nie może się skończyć: krok czasowy jest ujemny, "
                           "a iloczyn kroku i ilości kroków dodatni")},
        {"The run cannot end: the number of steps is infinite",
         QT_TRANSLATE_NOOP("vx::Messages",
                           "Ruch nie może się skończyć: ilość kroków jest nieskończona")},
        {"The run cannot end: a time step below 1 s with more than 2^63 steps",
         QT_TRANSLATE_NOOP("vx::Messages",
                           "Ruch nie może się skończyć: krok czasowy poniżej 1 s przy ponad 2^63 "
                           "krokach")},
    };
    // The whole sentence is the key, so a change to its wording where the run is refused must be
    // made in the table too, or the English text is shown.
    for (const auto& r : reasons)
        if (text == QLatin1String(r.english))
            return Messages::tr(r.said);
    return text;
}

// "<path>: <reason>": the path is the part before the first reason that is
// known, and stays as it is.
QString file_fault(const QString& text)
{
    // The lookahead keeps the reason out of the match, which covers just ": " and so ends where
    // the reason begins. In "a: b.txt: cannot open: x" the first ": " is passed over and the path
    // "a: b.txt" stays whole.
    static const QRegularExpression start(
        ": (?=cannot open: |cannot read: |cannot save: |cannot write: |line \\d+: )");
    const auto m = start.match(text);
    if (!m.hasMatch())
        return text;
    return text.left(m.capturedEnd()) + reason(text.mid(m.capturedEnd()));
}

} // namespace

// Learns the fault's type by throwing it again and catching it here; the type decides whether its
// text is replaced, translated or kept. The pointer must hold an exception.
QString Messages::of(std::exception_ptr error)
{
    // The first handler that fits is taken, so `std::exception` must come after the types derived
    // from it, such as `std::bad_alloc`.
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return tr("Brak pamięci");
    } catch (const OutOfMemoryError&) {
        return tr("Brak pamięci");
    } catch (const ConversionError& e) {
        return QString::fromUtf8(e.what());
    } catch (const FloatingPointError& e) {
        return QString::fromUtf8(e.what());
    } catch (const FileError& e) {
        return file_fault(QString::fromUtf8(e.what()));
    } catch (const RunRefused& e) {
        return refused_run(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return tr("Nieznany błąd");
    }
}

} // namespace vx
