#pragma once

// The program's languages: which one to speak, and installing it. The window and cidctl share
// this, so the engine's messages read the same in both.
//
// Besides the source texts ("C": the texts as the program is written, English captions and some
// Chinese messages) there are two translations, embedded in the program: English ("en") and
// Simplified Chinese ("zh_CN"). Create, use and destroy on the main thread, after the
// QCoreApplication; nothing else may translate while install() runs.

#include <QTranslator>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cid {

// "en", "zh_CN" or "C" for a language name as a user writes it ("zh_CN", "zh", "en_US",
// "C", "POSIX" ...); nothing for one we do not speak.
std::optional<std::string> normalizeLanguage(std::string_view requested);

// The language a locale asks for: LC_ALL, else LC_MESSAGES, else LANG (the first set and not
// empty). Chinese in any form reads Simplified Chinese; "C", "POSIX" and nothing at all read
// the source texts; any other language reads English.
std::string languageOfLocale(const char *lcAll, const char *lcMessages, const char *lang);
// The same, from this process's environment.
std::string languageOfEnvironment();

// The language to speak: the command line's choice, else the saved setting, else the locale's.
// A command-line choice we do not speak is an error (`error` says so); an unknown setting is
// passed over.
std::optional<std::string> chooseLanguage(const std::optional<std::string> &option,
                                          const std::optional<std::string> &setting,
                                          const std::string &fromLocale, std::string &error);

// Where cidconf keeps its settings: cidconf/cidconf.conf under $XDG_CONFIG_HOME (~/.config).
std::string settingsFilePath();

// The setting ("language" in cidconf's settings file), when there is one. A settings file that
// is no regular file (a named pipe, a device) or is out of all measure is not read, so that it
// cannot hold the program up: `problem` then says why, and the defaults hold.
std::optional<std::string> savedLanguage(std::string *problem = nullptr);

// Installs a language into the application and the engine's translation hook; undoes it when
// destroyed.
class Translations {
public:
    Translations() = default;
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    // "C" installs nothing. Returns false when the embedded translation cannot be loaded.
    bool install(const std::string &language, std::string &error);
    const std::string &language() const { return m_language; }

private:
    void uninstall();

    std::string m_language = "C";
    std::vector<std::unique_ptr<QTranslator>> m_installed;
};

}  // namespace cid
