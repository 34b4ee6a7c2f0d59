// SPDX-License-Identifier: MIT
// The window's language: Polish, in which its texts are written, or
// English from the translation built into the program; Qt's own texts
// (file dialogs, message boxes) follow in the same language. The fault
// messages of the simulation and of the files are the same in both.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace vx {

enum class Language { polish, english };

// The user's preferred languages, as gettext reads them: the locale of
// LC_ALL, LC_MESSAGES or LANG, the first one set; when it is set and not
// C or POSIX, the list in LANGUAGE comes before it. Polish when Polish
// comes first or nothing is set, English otherwise.
Language preferred_language(const QProcessEnvironment& env);

// The language that `vexorbia --lang` names ("pl" or "en"), or, when the
// option is empty, the preferred one. Throws std::invalid_argument for
// anything else.
Language chosen_language(const QString& option, const QProcessEnvironment& env);

// Installs the translations of `language` for every window made from now
// on, in place of those installed before.
void use_language(Language language);

} // namespace vx
