// Which language the programs speak, and installing it.

#include "qtbridge/qttranslation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/translate.h"
#include "cli/cidctl.h"
#include "qtapp.h"

namespace cid {
namespace {

// normalizeLanguage drops an encoding after "." and a modifier after "@". It then maps every zh
// form, zh_TW and zh-Hans included, to zh_CN, every en form to en, and C and POSIX to C. The
// language code must match whole, so "zhx" and "english" give no language, as do empty and
// unspoken names.
TEST(Language, NamesAsUsersWriteThem)
{
    // std::nullopt stands for a name that picks no language at all.
    const std::vector<std::pair<const char *, std::optional<std::string>>> cases = {
        {"zh_CN", "zh_CN"},
        {"zh_CN.UTF-8", "zh_CN"},
        {"zh", "zh_CN"},
        {"zh_TW.Big5", "zh_CN"},
        {"zh-Hans", "zh_CN"},
        {"en", "en"},
        {"en_US.UTF-8", "en"},
        {"en_GB@euro", "en"},
        {"C", "C"},
        {"C.UTF-8", "C"},
        {"POSIX", "C"},
        {"de_DE", std::nullopt},
        {"", std::nullopt},
        {"english", std::nullopt},
        {"zhx", std::nullopt},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(normalizeLanguage(name), expected) << name;
}

// The first of LC_ALL, LC_MESSAGES and LANG that is neither null nor empty decides; the empty
// LC_ALL and LC_MESSAGES case shows an empty value counts as unset. Nothing set gives C, and
// unlike normalizeLanguage an unspoken language falls back to en instead of nothing.
TEST(Language, TheLocaleAsksInTheOrderOfLcAllLcMessagesLang)
{
    struct Case {
        const char *all, *messages, *lang;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, "C"},
        {nullptr, nullptr, "C.UTF-8", "C"},
        {nullptr, nullptr, "zh_CN.UTF-8", "zh_CN"},
        {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", "en"},
        {"zh_CN.UTF-8", "C", "en_US.UTF-8", "zh_CN"},
        {"", "", "en_US.UTF-8", "en"},
        {nullptr, nullptr, "de_DE.UTF-8", "en"},  // a language we do not speak: English
    };
    for (const Case &c : cases)
        EXPECT_EQ(languageOfLocale(c.all, c.messages, c.lang), c.expected)
            << (c.all ? c.all : "-") << ' ' << (c.messages ? c.messages : "-") << ' '
            << (c.lang ? c.lang : "-");
}

// An unknown setting is passed over silently, leaving error empty. An unknown command-line name
// stops the choice with std::nullopt and names itself in error.
TEST(Language, TheCommandLineBeatsTheSettingWhichBeatsTheLocale)
{
    std::string error;
    EXPECT_EQ(chooseLanguage("C", "zh_CN", "en", error), "C");
    EXPECT_EQ(chooseLanguage(std::nullopt, "zh_CN", "en", error), "zh_CN");
    EXPECT_EQ(chooseLanguage(std::nullopt, std::nullopt, "en", error), "en");
    EXPECT_EQ(chooseLanguage(std::nullopt, "klingon", "en", error), "en") << "passed over";
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(chooseLanguage("klingon", "zh_CN", "en", error), std::nullopt);
    EXPECT_NE(error.find("klingon"), std::string::npos);
}

// cidctl never shows the source texts, some of which are Chinese: C and POSIX are what scripts,
// services and containers run with.
TEST(Language, CidctlSpeaksChineseToAChineseLocaleAndEnglishToAnyOther)
{
    // engineLanguage turns C, the unset locale and every non-Chinese locale into en; zh_TW arrives
    // here already normalised to zh_CN.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {nullptr, "en"},       {"C.UTF-8", "en"},        {"POSIX", "en"},    {"de_DE.UTF-8", "en"},
        {"en_US.UTF-8", "en"}, {"zh_CN.UTF-8", "zh_CN"}, {"zh_TW", "zh_CN"},
    };
    for (const auto &[locale, language] : cases)
        EXPECT_EQ(cli::engineLanguage(languageOfLocale(nullptr, nullptr, locale)), language)
            << (locale ? locale : "-");
}

// Under C the source texts come back as written, which is why the reset text is unchanged; the en
// catalogue rewrites even the English source text.
TEST(Translations, EachLanguageLoadsAndTheSourceTextsNeedNone)
{
    struct Case {
        const char *language;
        const char *noResponse;  // what the engine's "No Response" reads as
        const char *reset;       // and its factory-reset confirmation
    };
    const std::vector<Case> cases = {
        {"C", "No Response", "恢復出廠設置成功"},
        {"en", "No response", "Factory defaults restored"},
        {"zh_CN", "无响应", "恢复出厂设置成功"},
    };
    test::qtApp();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // Each Translations lives for one iteration only, so every case installs onto no
        // catalogue, and after the loop none is left, which is what the final check reads.
        Translations t;
        std::string error;
        ASSERT_TRUE(t.install(c.language, error)) << error;
        EXPECT_EQ(t.language(), c.language);
        EXPECT_EQ(translate("cid::Engine", "No Response"), c.noResponse);
        EXPECT_EQ(translate("cid::Engine", "恢復出廠設置成功"), c.reset);
    }
    EXPECT_EQ(translate("cid::Engine", "No Response"), "No Response") << "uninstalled";
}

}  // namespace
}  // namespace cid
