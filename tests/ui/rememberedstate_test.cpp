// What the window remembers from one run to the next, in the settings file beside "language":
// everything comes back in the next window, a file that cannot be read or written is said once
// and never stops the window, two windows writing at once leave a whole file, and the boxes
// that only say a command completed can be turned off, leaving the status bar to say so.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "qtbridge/qttranslation.h"
#include "qtbridge/rememberedstate.h"
#include "support/expected.h"
#include "support/faultguard.h"
#include "support/mounts.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "support/simthread.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"

namespace cid::ui {
namespace {

namespace fs = std::filesystem;

// Counts the warnings the window gives about its settings file while it lives.
class SettingsWarnings {
public:
    SettingsWarnings() : m_previous(qInstallMessageHandler(&SettingsWarnings::count))
    {
        s_count = 0;
    }
    ~SettingsWarnings() { qInstallMessageHandler(m_previous); }
    SettingsWarnings(const SettingsWarnings &) = delete;
    SettingsWarnings &operator=(const SettingsWarnings &) = delete;
    int count() const { return s_count; }

private:
    static void count(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (text.startsWith(QLatin1String("cidconf: The settings")))
            ++s_count;
    }
    static inline int s_count = 0;
    QtMessageHandler m_previous;
};

Bytes contentOf(const fs::path &file)
{
    Expected<Bytes> content = readFile(file.string());
    return content ? *content : Bytes("(unreadable)");
}

// The language setting as the program reads it at start. (QSettings keeps the first
// configuration folder it finds for the rest of the process, so the test reads the file by name.)
QString languageIn(const fs::path &file)
{
    return QSettings(QString::fromStdString(file.string()), QSettings::IniFormat)
        .value(QStringLiteral("language"))
        .toString();
}

class RememberedWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.ok());
        // The program's own settings file, under a configuration folder of the test's.
        if (const char *old = std::getenv("XDG_CONFIG_HOME"))
            m_oldConfigHome = old;
        ::setenv("XDG_CONFIG_HOME", (m_scratch.path() / "config").c_str(), 1);
        m_settings = fs::path(settingsFilePath());
        ASSERT_EQ(m_settings, m_scratch.path() / "config" / "cidconf" / "cidconf.conf");
    }
    void TearDown() override
    {
        m_app.reset();
        if (m_oldConfigHome)
            ::setenv("XDG_CONFIG_HOME", m_oldConfigHome->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    Configurator::Options options(const std::string &ports, const std::string &codePage = "GBK")
    {
        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = ports;
        o.codePage = codePage;
        o.settingsFile = QString::fromStdString(m_settings.string());
        o.chooseFile = [this](Configurator::FileMode, const QString &folder, const QString &) {
            m_startFolders.push_back(folder.toStdString());
            return m_chosen;
        };
        return o;
    }
    // A window over the settings file, as the program starts one; the one before is closed.
    void open(const std::string &ports = {}, const std::string &codePage = "GBK")
    {
        m_app.reset();
        m_app = std::make_unique<Configurator>(options(ports, codePage));
    }
    MainWindow &window() { return m_app->mainWindow(); }
    void trigger(const char *name)
    {
        auto *a = window().findChild<QAction *>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    void click(const char *name)
    {
        auto *b = window().findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void choose(const fs::path &file) { m_chosen = QString::fromStdString(file.string()); }
    std::string panel() { return window().progressPanel()->text().toStdString(); }
    QStringList recentItems()
    {
        QStringList paths;
        for (QAction *a : window().recentProfilesMenu()->actions())
            paths << a->data().toString();
        return paths;
    }
    bool waitForBox(const std::string &text)
    {
        return QTest::qWaitFor([&] { return !m_box.shown.empty() && m_box.shown.back() == text; },
                               20000);
    }
    void writeSettings(const std::string &text)
    {
        fs::create_directories(m_settings.parent_path());
        ASSERT_TRUE(test::succeeded(writeFileAtomically(m_settings.string(), text)));
    }

    // Opens a window over the settings file that cannot be read and uses it: the window says so
    // once, in the status bar, starts from the defaults, and leaves the file as it found it.
    void expectUnreadableSaidOnceAndLeftAsItIs()
    {
        struct stat before {};
        ASSERT_EQ(::lstat(m_settings.c_str(), &before), 0);
        const auto contentNow = [&] {
            ::chmod(m_settings.c_str(), 0600);
            const Bytes content = contentOf(m_settings);
            ::chmod(m_settings.c_str(), before.st_mode & 07777);
            return content;
        };
        const Bytes content = S_ISREG(before.st_mode) ? contentNow() : Bytes();

        SettingsWarnings warnings;
        open();
        EXPECT_EQ(panel().rfind("The settings cannot be read (", 0), 0u) << panel();
        EXPECT_NE(panel().find(m_settings.string()), std::string::npos) << panel();
        EXPECT_TRUE(m_box.shown.empty());
        // The defaults, and changes that go nowhere without another word.
        EXPECT_EQ(window().pages()->currentIndex(), 0);
        EXPECT_TRUE(window().boxOnCompletion());
        trigger("boxOnCompletion");
        trigger("boxOnCompletion");
        window().pages()->setCurrentIndex(1);
        m_app.reset();
        EXPECT_EQ(warnings.count(), 1);

        struct stat after {};
        ASSERT_EQ(::lstat(m_settings.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(contentNow(), content);
        }
    }

    test::ScratchFolder m_scratch{"cid_remembered_"};
    std::optional<std::string> m_oldConfigHome;
    fs::path m_settings;
    test::RecordingMessageBox m_box;
    std::unique_ptr<Configurator> m_app;
    std::optional<QString> m_chosen;
    std::vector<std::string> m_startFolders;
};

TEST_F(RememberedWindow, EveryRememberedItemComesBackInTheNextWindow)
{
    test::SimThread first;
    test::SimThread second;
    ASSERT_TRUE(first.ok() && second.ok());
    const std::string ports = first.port() + ":" + second.port();
    writeSettings("language=zh_CN\n");
    const fs::path profiles = m_scratch.path() / "profiles";
    const fs::path other = m_scratch.path() / "other";
    const fs::path csv = m_scratch.path() / "csv";
    for (const fs::path &folder : {profiles, other, csv})
        ASSERT_TRUE(fs::create_directory(folder));

    open(ports, "CP1252");
    // The second port, opened.
    window().portCombo()->setCurrentIndex(1);
    QTest::mouseClick(window().openButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForBox("versioninf receive completes"));
    // A profile saved into one folder and another loaded from a second one.
    choose(profiles / "a.xml");
    trigger("N4");
    ASSERT_EQ(m_box.shown.back(), "save complete");
    fs::copy_file(profiles / "a.xml", other / "b.xml");
    choose(other / "b.xml");
    trigger("N5");
    ASSERT_EQ(m_box.shown.back(), "load complete");
    choose(csv / "table.csv");
    trigger("smsCsvExport");
    ASSERT_EQ(m_box.shown.back(), "export complete");
    trigger("boxOnCompletion");
    window().pages()->setCurrentIndex(2);
    window().move(137, 71);
    const QPoint place = window().pos();
    const QStringList recent = {QString::fromStdString((other / "b.xml").string()),
                                QString::fromStdString((profiles / "a.xml").string())};
    ASSERT_EQ(recentItems(), recent);

    m_app.reset();
    const QString path = QString::fromStdString(m_settings.string());
    ASSERT_EQ(SettingsFile(path).load().codePage, "CP1252");

    open(ports, "CP1252");
    EXPECT_EQ(window().portName(), second.port());
    EXPECT_EQ(window().pages()->currentIndex(), 2);
    EXPECT_EQ(window().pos(), place);
    EXPECT_EQ(recentItems(), recent);
    EXPECT_TRUE(window().recentProfilesMenu()->isEnabled());
    EXPECT_FALSE(window().boxOnCompletion());
    // The dialogs start where their last file was.
    m_chosen.reset();
    m_startFolders.clear();
    trigger("N5");
    trigger("smsCsvImport");
    EXPECT_EQ(m_startFolders, (std::vector<std::string>{other.string(), csv.string()}));
    m_app.reset();
    EXPECT_EQ(languageIn(m_settings), "zh_CN") << "the language setting stays as it was";

    // A remembered port that is not listed now chooses nothing: the first port is shown.
    open(first.port());
    EXPECT_EQ(window().portName(), first.port());
}

TEST_F(RememberedWindow, ARecentProfileLoadsInOneClickAndOneNoLongerThereIsSaidAndDropped)
{
    open();
    const fs::path file = m_scratch.path() / "site.xml";
    window().settingsPage().setText(SettingsBox::edt_g_apn, "site-apn");
    choose(file);
    trigger("N4");
    ASSERT_EQ(m_box.shown.back(), "save complete");
    window().settingsPage().setText(SettingsBox::edt_g_apn, "changed");

    const QList<QAction *> items = window().recentProfilesMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    m_chosen.reset();
    m_startFolders.clear();
    m_box.answer = true;  // yes, the edit may go
    items[0]->trigger();
    EXPECT_EQ(m_box.shown.back(), "load complete");
    EXPECT_EQ(window().settingsPage().text(SettingsBox::edt_g_apn), "site-apn");
    EXPECT_TRUE(m_startFolders.empty()) << "no dialog";

    fs::remove(file);
    window().recentProfilesMenu()->actions().at(0)->trigger();
    EXPECT_EQ(m_box.shown.back(),
              file.string() + " is no longer there: it was taken off the recent profiles.");
    EXPECT_TRUE(recentItems().isEmpty());
    EXPECT_FALSE(window().recentProfilesMenu()->isEnabled());
    EXPECT_TRUE(
        SettingsFile(QString::fromStdString(m_settings.string())).load().recentProfiles.isEmpty());
}

TEST_F(RememberedWindow, TheRecentListKeepsTheLastEightNewestFirstEachOnce)
{
    QStringList list;
    for (int i = 1; i <= 10; ++i)
        addRecentProfile(list, QStringLiteral("/p/%1.xml").arg(i));
    addRecentProfile(list, QStringLiteral("/p/5.xml"));
    EXPECT_EQ(list, (QStringList{"/p/5.xml", "/p/10.xml", "/p/9.xml", "/p/8.xml", "/p/7.xml",
                                 "/p/6.xml", "/p/4.xml", "/p/3.xml"}));
}

TEST_F(RememberedWindow, AMissingSettingsFolderIsMadeAndTheStateWrittenThere)
{
    ASSERT_FALSE(fs::exists(m_settings.parent_path()));
    open();
    trigger("boxOnCompletion");
    EXPECT_FALSE(SettingsFile(QString::fromStdString(m_settings.string())).load().boxOnCompletion);
    EXPECT_TRUE(panel().empty()) << panel();
}

TEST_F(RememberedWindow, ASettingsFileThatCannotBeReadIsSaidOnceAndLeftAsItIs)
{
    struct Case {
        const char *name;
        std::function<bool(const fs::path &)> make;  // puts the fault at the path
    };
    const std::vector<Case> cases = {
        {"garbage bytes",
         [](const fs::path &at) {
             const Bytes garbage =
                 Bytes("language=en\n") + Bytes("\0\xFF\xFE", 3) + "[window]\npage=\x80\x01\n";
             return test::succeeded(writeFileAtomically(at.string(), garbage));
         }},
        {"named pipe", [](const fs::path &at) { return ::mkfifo(at.c_str(), 0600) == 0; }},
        {"folder", [](const fs::path &at) { return fs::create_directory(at); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_settings.parent_path());
        fs::create_directories(m_settings.parent_path());
        ASSERT_TRUE(c.make(m_settings));
        expectUnreadableSaidOnceAndLeftAsItIs();
    }
}

TEST_F(RememberedWindow, ASettingsFileWeMayNotReadIsSaidOnceAndLeftAsItIs)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file whatever its mode";
    writeSettings("language=en\n");
    ASSERT_EQ(::chmod(m_settings.c_str(), 0), 0);
    expectUnreadableSaidOnceAndLeftAsItIs();
}

TEST_F(RememberedWindow, ASettingsFileThatCannotBeWrittenIsSaidOnceNotAtEachChange)
{
    writeSettings("language=en\n[window]\npage=1\n");
    const Bytes before = contentOf(m_settings);
    test::FaultGuard guard;
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(m_settings.c_str(), 0444), 0);
        guard.closeFolder(m_settings.parent_path());
    } else {
        // Root writes any file whatever its mode; a read-only mount stops root too.
        std::string why;
        if (!guard.enterPrivateMounts(why))
            GTEST_SKIP() << why;
        why = test::bindReadOnly(m_settings.parent_path());
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    SettingsWarnings warnings;
    open();
    EXPECT_EQ(window().pages()->currentIndex(), 1) << "what the file holds is read";
    trigger("boxOnCompletion");
    EXPECT_EQ(panel().rfind("The settings cannot be saved (", 0), 0u) << panel();
    EXPECT_NE(panel().find(m_settings.parent_path().string()), std::string::npos) << panel();
    trigger("boxOnCompletion");
    trigger("boxOnCompletion");
    window().pages()->setCurrentIndex(2);
    m_app.reset();
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_TRUE(m_box.shown.empty());
    EXPECT_EQ(contentOf(m_settings), before);
}

TEST_F(RememberedWindow, TwoWindowsWritingAtOnceLeaveTheLastWritersWholeFile)
{
    writeSettings("language=en\n");
    open();
    auto other = std::make_unique<Configurator>(options({}));
    // The first unticks its boxes and shows the SMS page; the second, closed last, changes only
    // its page: its whole state is what stays, beside the language.
    trigger("boxOnCompletion");
    window().pages()->setCurrentIndex(1);
    other->mainWindow().pages()->setCurrentIndex(2);
    const QString path = QString::fromStdString(m_settings.string());
    m_app.reset();
    EXPECT_FALSE(SettingsFile(path).load().boxOnCompletion);
    EXPECT_EQ(SettingsFile(path).load().page, 1);
    other.reset();
    SettingsFile file(path);
    const RememberedState state = file.load();
    EXPECT_FALSE(file.takeProblem().has_value());
    EXPECT_EQ(state.page, 2);
    EXPECT_TRUE(state.boxOnCompletion);
    EXPECT_EQ(languageIn(m_settings), "en") << contentOf(m_settings);
}

TEST_F(RememberedWindow, WithCompletionBoxesOffTheStatusBarSaysSoAndFailuresStillHaveTheirBox)
{
    test::SimThread unit;
    ASSERT_TRUE(unit.ok());
    open(unit.port());
    QTest::mouseClick(window().openButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForBox("versioninf receive completes"));
    EXPECT_EQ(panel(), "versioninf receive completes") << "with the box, the status bar too";
    trigger("boxOnCompletion");
    ASSERT_FALSE(window().boxOnCompletion());
    const std::size_t boxes = m_box.shown.size();

    // What completes says so in the status bar alone.
    struct Case {
        const char *name;
        std::function<void()> command;
        std::string said;
    };
    const std::vector<Case> completing = {
        {"version read", [this] { click("btn_rmac"); }, "versioninf receive completes"},
        {"settings read", [this] { click("btn1"); }, "sysinf read receive completes"},
        {"profile save",
         [this] {
             choose(m_scratch.path() / "p.xml");
             trigger("N4");
         },
         "save complete"},
        {"CSV export",
         [this] {
             choose(m_scratch.path() / "t.csv");
             trigger("smsCsvExport");
         },
         "export complete"},
    };
    for (const Case &c : completing) {
        SCOPED_TRACE(c.name);
        window().progressPanel()->clear();
        c.command();
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel() == c.said; }, 20000)) << panel();
        EXPECT_EQ(m_box.shown.size(), boxes);
    }

    // Failures: a save into a folder that is not there, and a command with the port closed.
    choose(m_scratch.path() / "missing" / "p.xml");
    trigger("N4");
    ASSERT_EQ(m_box.shown.size(), boxes + 1);
    EXPECT_NE(m_box.shown.back().find("missing"), std::string::npos) << m_box.shown.back();
    click("btn_opencom");
    click("btn1");
    ASSERT_EQ(m_box.shown.size(), boxes + 2);
    EXPECT_EQ(m_box.shown.back(), "not open");
}

}  // namespace
}  // namespace cid::ui
