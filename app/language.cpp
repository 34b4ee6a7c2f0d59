// SPDX-License-Identifier: MIT
#include "app/language.h"

#include <memory>
#include <stdexcept>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

// The English translation lives in the library's resource, which a static
// library has to register itself.
static void load_translations() { Q_INIT_RESOURCE(vexorbia_translations); }

namespace vx {

namespace {

// "pl_PL.UTF-8", "pl@euro", "pl" all name Polish.
bool is_polish(const QString& locale)
{
    return locale.section(u'_', 0, 0).section(u'.', 0, 0).section(u'@', 0, 0) ==
           QLatin1String("pl");
}

bool is_plain(const QString& locale)
{
    const QString name = locale.section(u'.', 0, 0);
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX");
}

std::unique_ptr<QTranslator> window_texts, qt_texts;

} // namespace

Language preferred_language(const QProcessEnvironment& env)
{
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = env.value(QLatin1String(name));
        if (!locale.isEmpty())
            break;
    }
    if (is_plain(locale))
        return Language::polish;
    QStringList preferred = env.value(QStringLiteral("LANGUAGE")).split(u':', Qt::SkipEmptyParts);
    preferred << locale;
    return is_polish(preferred.first()) ? Language::polish : Language::english;
}

Language chosen_language(const QString& option, const QProcessEnvironment& env)
{
    if (option.isEmpty())
        return preferred_language(env);
    if (option == QLatin1String("pl"))
        return Language::polish;
    if (option == QLatin1String("en"))
        return Language::english;
    throw std::invalid_argument("--lang must be pl or en, not '" + option.toStdString() + "'");
}

void use_language(Language language)
{
    load_translations();
    for (auto* t : {&window_texts, &qt_texts})
        if (*t) {
            QCoreApplication::removeTranslator(t->get());
            t->reset();
        }
    const QString code = language == Language::polish ? QStringLiteral("pl") : QStringLiteral("en");
    // Polish is the source text: only English needs the window's file.
    if (language == Language::english) {
        window_texts = std::make_unique<QTranslator>();
        if (window_texts->load(QStringLiteral(":/i18n/vexorbia_en.qm")))
            QCoreApplication::installTranslator(window_texts.get());
    }
    // Qt's dialogs name kinds of files by the default locale: the system's
    // when it speaks the chosen language, else the language's own. Numbers,
    // sizes and dates keep the system's regional format.
    const QLocale system = QLocale::system();
    const QLocale::Language wanted =
        language == Language::polish ? QLocale::Polish : QLocale::English;
    QLocale::setDefault(system.language() == wanted ? system : QLocale(wanted));
    qt_texts = std::make_unique<QTranslator>();
    if (qt_texts->load(QStringLiteral("qtbase_") + code,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt_texts.get());
}

} // namespace vx
