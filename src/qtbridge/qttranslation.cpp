/*
 * Decides which language the program speaks and installs it. normalizeLanguage folds a name a user
 * or locale gives into "en", "zh_CN" or "C". languageOfLocale and chooseLanguage rank the sources:
 * command line first, then the saved setting, then the locale. savedLanguage checks the settings
 * file before QSettings opens it. Translations puts Qt translators into the application together
 * with the engine's translation backend, and uninstall takes both out again, so only one language
 * is installed at a time.
 */
#include "qtbridge/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>

#include "base/files.h"
#include "base/translate.h"

namespace cid {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps to the text's length, so a prefix longer than the text just compares unequal
    // and never throws.
    return text.substr(0, prefix.size()) == prefix;
}

// The language part of a locale name: "zh_CN.UTF-8@x" -> "zh_CN".
std::string_view languagePart(std::string_view name)
{
    const std::size_t end = name.find_first_of(".@");
    // With neither '.' nor '@' present the whole name is the language, so "en_US" comes back
    // unchanged.
    return end == std::string_view::npos ? name : name.substr(0, end);
}

}  // namespace

std::optional<std::string> normalizeLanguage(std::string_view requested)
{
    const std::string_view name = languagePart(requested);
    if (name == "C" || name == "POSIX")
        return "C";
    // A separator is required after "zh": "zh", "zh_TW" and "zh-HK" all give zh_CN, while a name
    // like "zhx" falls through to nullopt.
    if (name == "zh" || startsWith(name, "zh_") || startsWith(name, "zh-"))
        return "zh_CN";
    if (name == "en" || startsWith(name, "en_") || startsWith(name, "en-"))
        return "en";
    return std::nullopt;
}

std::string languageOfLocale(const char *lcAll, const char *lcMessages, const char *lang)
{
    // Only the first variable that is set and not empty decides. With LC_ALL empty, LC_MESSAGES
    // "fr_FR.UTF-8" and LANG "zh_CN", the answer is "en": LANG is never looked at.
    for (const char *value : {lcAll, lcMessages, lang}) {
        if (!value || !*value)
            continue;
        if (auto known = normalizeLanguage(value))
            return *known;
        return "en";
    }
    // Reached only when all three are null or empty.
    return "C";
}

std::string languageOfEnvironment()
{
    return languageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::optional<std::string> chooseLanguage(const std::optional<std::string> &option,
                                          const std::optional<std::string> &setting,
                                          const std::string &fromLocale, std::string &error)
{
    if (option) {
        if (auto known = normalizeLanguage(*option))
            return known;
        error = "unknown language '" + *option + "' (choose en, zh_CN or C)";
        return std::nullopt;
    }
    // A setting that normalizes to nothing gives no error and falls through to the locale.
    if (setting) {
        if (auto known = normalizeLanguage(*setting))
            return known;
    }
    return fromLocale;
}

std::string settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
               .toStdString() +
           "/cidconf/cidconf.conf";
}

std::optional<std::string> savedLanguage(std::string *problem)
{
    // Looked at without blocking before the settings reader opens it.
    constexpr std::uint64_t kSettingsLimit = 1024 * 1024;
    // Only an Invalid error stops the read. Any other error, such as a file that is absent, still
    // lets QSettings look, and QSettings then yields an empty value.
    if (const Expected<Bytes> file = readRegularFile(settingsFilePath(), kSettingsLimit);
        !file && file.error().kind == ErrorKind::Invalid) {
        if (problem)
            *problem = file.error().message + "; the settings are left at their defaults";
        return std::nullopt;
    }
    const QSettings settings(QStringLiteral("cidconf"), QStringLiteral("cidconf"));
    const QString value = settings.value(QStringLiteral("language")).toString().trimmed();
    // A value of only whitespace is trimmed to empty and counts as no setting.
    if (value.isEmpty())
        return std::nullopt;
    return value.toStdString();
}

Translations::~Translations()
{
    uninstall();
}

void Translations::uninstall()
{
    setTranslationBackend({});
    // Each translator is removed from the application before clear() destroys it.
    for (auto &t : m_installed)
        QCoreApplication::removeTranslator(t.get());
    m_installed.clear();
    m_language = "C";
}

bool Translations::install(const std::string &language, std::string &error)
{
    // Uninstalling first means a second install replaces the first instead of stacking on it. A
    // failure below therefore leaves the program at "C" with no backend.
    uninstall();
    if (language == "C")
        return true;
    auto ours = std::make_unique<QTranslator>();
    const QString file =
        QStringLiteral(":/i18n/cidconf_%1.qm").arg(QString::fromStdString(language));
    // On failure nothing is installed: uninstall already ran, and `ours` is destroyed here.
    if (!ours->load(file)) {
        error = "cannot load the " + language + " translation";
        return false;
    }
    // Qt's own texts (the OK of a message box, the file dialogs), when the system has them.
    auto qt = std::make_unique<QTranslator>();
    // Qt's own catalogue is optional; when it cannot be loaded, install goes on silently.
    if (qt->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        m_installed.push_back(std::move(qt));
    }
    // Qt searches translators in the reverse of their install order, so installing ours after Qt's
    // lets the program's texts win.
    QCoreApplication::installTranslator(ours.get());
    m_installed.push_back(std::move(ours));
    // The engine's hook is set only once the translators it relies on are in place.
    setTranslationBackend([](const char *context, const char *source) {
        return QCoreApplication::translate(context, source).toStdString();
    });
    m_language = language;
    return true;
}

}  // namespace cid
