// SPDX-License-Identifier: MIT
// Start-up: the application, the window's language, the main window (which
// creates the two dialogs), an optional system file to open, and the event
// loop with the main window maximised. --help and --version print and end
// before any display is opened, as a command-line program does.
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "app/f_main.h"
#include "app/language.h"
#include "app/program_look.h"
#include "ui/prompts.h"
#include "vexorbia_version.h"

namespace {

// The options and arguments of the program, beside Qt's own.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption lang{QStringLiteral("lang"),
                            QStringLiteral("The window's language: pl or en (default: the "
                                           "preferred language of the environment, Polish when "
                                           "none is set)."),
                            QStringLiteral("pl|en")};
    Options()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Simulates bodies under their mutual gravitation and draws their trails."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("A system file (.ssf) to open at start-up."),
                                     QStringLiteral("[FILE]"));
        parser.addOption(lang);
    }
};

// Whether the command line asks for the help or the version only.
bool asks_help_or_version(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        for (const char* o : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], o) == 0)
                return true;
    return false;
}

void name_the_program()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vexorbia"));
    QCoreApplication::setApplicationVersion(QLatin1String(vx::program_version));
}

} // namespace

int main(int argc, char** argv)
{
    if (asks_help_or_version(argc, argv)) {
        // No window is needed: a core application prints and ends.
        QCoreApplication core(argc, argv);
        name_the_program();
        Options options;
        options.parser.process(core);
        return 0;
    }
    QApplication app(argc, argv);
    name_the_program();
    QGuiApplication::setDesktopFileName(QStringLiteral("vexorbia"));
    vx::set_program_look();

    Options options;
    QCommandLineParser& parser = options.parser;
    const QCommandLineOption& lang = options.lang;
    parser.process(app);
    try {
        vx::use_language(
            vx::chosen_language(parser.value(lang), QProcessEnvironment::systemEnvironment()));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "vexorbia: %s\n", e.what());
        return 1;
    }

    vx::DesktopPrompts prompts;
    std::unique_ptr<vx::Tf_main> f_main;
    vx::guarded(prompts, [&] {
        f_main = std::make_unique<vx::Tf_main>(prompts);
        const QStringList files = parser.positionalArguments();
        if (!files.isEmpty())
            vx::guarded(prompts, [&] { f_main->open_system(files.first()); });
        f_main->showMaximized();
        QApplication::exec();
    });
    return 0;
}
