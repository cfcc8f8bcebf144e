// cidconf: the configurator's window.
//
//   cidconf [--demo] [--codepage NAME] [--lang en|zh_CN|C]
//
// --demo serves a simulated converter on a pseudo-terminal for as long as the window is open
// and puts its port first in the list, so it is the one selected. The window speaks the
// language of --lang, else of the "language" setting, else of the locale (LC_ALL, LC_MESSAGES,
// LANG); C shows the program's own source texts.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/codec.h"
#include "qtbridge/rememberedstate.h"
#include "qtbridge/qttranslation.h"
#include "sim/ptyhost.h"
#include "ui/configurator.h"
#include "ui/skin.h"

namespace {

int usage(FILE *out, int code)
{
    std::fprintf(out,
                 "usage: cidconf [--demo] [--codepage NAME] [--lang en|zh_CN|C] [--version]\n");
    return code;
}

// --help: the usage line and what each option does. The manual page is made from this text.
const char kHelp[] =
    "\n"
    "Configures a GSM/GPRS Contact-ID converter over a serial port. The window reads and\n"
    "writes the converter's settings and SMS table, keeps configurations as XML profiles and\n"
    "shows the converter's GPRS debug traffic.\n"
    "\n"
    "options:\n"
    "  --demo               serve a simulated converter on a pseudo-terminal while the window\n"
    "                       is open, and select its port\n"
    "  --codepage NAME      the device's code page for texts (default: the last one used,\n"
    "                       else GBK)\n"
    "  --lang en|zh_CN|C    the window's language (default: the language setting, else the\n"
    "                       locale); C shows the program's own texts\n"
    "  -h, --help           show this text\n"
    "  --version            show the program version\n"
    "\n"
    "environment:\n"
    "  CIDCONF_PORTS        ports to list before the machine's own, separated by ':'\n"
    "\n"
    "files:\n"
    "  ~/.config/cidconf/cidconf.conf\n"
    "                       language=en, zh_CN or C chooses the window's language for good;\n"
    "                       the window keeps its place, page, port, folders, recent profiles\n"
    "                       and code page there\n";

}  // namespace

int main(int argc, char **argv)
{
    bool demo = false;
    std::optional<std::string> codePage;
    std::optional<std::string> lang;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--demo") {
            demo = true;
        } else if (arg == "--codepage" && i + 1 < argc) {
            codePage = argv[++i];
        } else if (arg == "--lang" && i + 1 < argc) {
            lang = argv[++i];
        } else if (arg == "--version") {
            std::printf("cidconf " CIDCONF_VERSION "\n");
            return 0;
        } else if (arg == "-h" || arg == "--help") {
            usage(stdout, 0);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg.rfind("-", 0) == 0 && arg.rfind("-platform", 0) != 0 &&
                   arg.rfind("-style", 0) != 0) {
            std::fprintf(stderr, "cidconf: unknown option %s\n", arg.c_str());
            return usage(stderr, 2);
        }
    }

    // Refused before any window is made, as cidctl refuses it.
    if (const cid::Codec codec(codePage.value_or("GBK")); !codec.isValid()) {
        std::fprintf(stderr, "cidconf: %s\n", cid::unknownCodePageMessage(codec).c_str());
        return usage(stderr, 2);
    }

    cid::ui::keepLargeBuffersReturnable();
    QApplication app(argc, argv);
    QApplication::setApplicationName("cidconf");

    // Before any window is made: captions are fitted to their controls in the language shown.
    std::string error;
    std::string settingsProblem;
    const auto language = cid::chooseLanguage(lang, cid::savedLanguage(&settingsProblem),
                                              cid::languageOfEnvironment(), error);
    if (!settingsProblem.empty())
        std::fprintf(stderr, "cidconf: %s\n", settingsProblem.c_str());
    if (!language) {
        std::fprintf(stderr, "cidconf: %s\n", error.c_str());
        return usage(stderr, 2);
    }
    cid::Translations translations;
    if (!translations.install(*language, error))
        std::fprintf(stderr, "cidconf: %s; showing the untranslated texts\n", error.c_str());
    cid::ui::applySkin(app);

    cid::ui::Configurator::Options options;
    options.settingsFile = QString::fromStdString(cid::settingsFilePath());
    // The code page of the last run, unless the command line names one; the window says what
    // is wrong with the settings file, so it is only read here.
    if (!codePage) {
        const QString remembered = cid::SettingsFile(options.settingsFile).load().codePage;
        if (!remembered.isEmpty() && cid::Codec(remembered.toStdString()).isValid())
            codePage = remembered.toStdString();
    }
    options.codePage = codePage.value_or("GBK");

    std::unique_ptr<cid::sim::PtyHost> sim;
    std::thread simThread;
    if (demo) {
        sim = std::make_unique<cid::sim::PtyHost>();
        if (!sim->open()) {
            std::fprintf(stderr, "cidconf: cannot start the simulated converter: %s\n",
                         sim->error().c_str());
            return 1;
        }
        std::string ports = sim->slavePath();
        if (const char *extra = std::getenv("CIDCONF_PORTS"); extra && *extra)
            ports += std::string(":") + extra;
        options.extraPorts = ports;
        options.demoPort = sim->slavePath();
        simThread = std::thread([&sim] { sim->run(); });
        std::fprintf(stderr, "cidconf: demo mode, simulated converter on %s\n",
                     sim->slavePath().c_str());
    }

    int result = 0;
    {
        cid::ui::Configurator configurator(options);
        result = app.exec();
    }
    if (sim) {
        sim->stop();
        simThread.join();
    }
    return result;
}
