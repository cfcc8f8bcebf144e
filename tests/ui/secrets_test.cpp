// With known secrets on the settings page, the window's whole session (writing them to the
// unit, reading them back, saving a profile) prints none of them to stdout or stderr, where a
// desktop session's journal would keep them. The profile and the window's own memos may hold
// them; nothing else the program writes may.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/files.h"
#include "support/expected.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "support/secrets.h"
#include "support/simthread.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"

namespace cid::ui {
namespace {

namespace fs = std::filesystem;

// Sends the process's stdout and stderr to a file for its lifetime, then puts them back.
class CapturedOutput {
public:
    explicit CapturedOutput(const std::string &path) : m_path(path)
    {
        // Buffered C stdio output is flushed first, so text written before the capture goes to the
        // real streams and not into the file.
        std::fflush(stdout);
        std::fflush(stderr);
        // These duplicates are the only handles left on the original stdout and stderr once dup2
        // points descriptors 1 and 2 at the file; restore needs them.
        m_savedOut = ::dup(STDOUT_FILENO);
        m_savedErr = ::dup(STDERR_FILENO);
        // O_TRUNC starts the file empty even if one was left behind, and mode 0600 lets only the
        // owner read it. The file can hold a secret if the test fails. Closing fd after both dup2
        // calls is fine, because descriptors 1 and 2 still refer to the file.
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedOutput() { restore(); }
    // Restores the streams before reading, so everything printed has been flushed into the file. A
    // failed read records a non-fatal failure and returns empty bytes.
    Bytes finish()
    {
        restore();
        const Expected<Bytes> text = readFile(m_path);
        EXPECT_TRUE(test::succeeded(text));
        return text.valueOr(Bytes());
    }

private:
    // Runs from both finish and the destructor. The negative saved descriptor marks it as already
    // done, so a second call returns at once.
    void restore()
    {
        if (m_savedOut < 0)
            return;
        // Flushed once more while the file is still attached, so late buffered text lands in the
        // capture rather than on the terminal.
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_savedOut, STDOUT_FILENO);
        ::dup2(m_savedErr, STDERR_FILENO);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_savedOut = m_savedErr = -1;
        // A failure's own report went into the file too; show it where it belongs.
        if (::testing::Test::HasFailure()) {
            if (const Expected<Bytes> text = readFile(m_path))
                std::fwrite(text->data(), 1, text->size(), stderr);
        }
    }
    std::string m_path;
    int m_savedOut = -1;
    int m_savedErr = -1;
};

TEST(WindowSecrets, AreNeverPrinted)
{
    const test::ScratchFolder scratch("cid_secrets_");
    const fs::path &folder = scratch.path();
    const Bytes password = "7391", oldPin = "482615", newPin = "593704",
                gprsPassword = "Qx8eapbVS7s9qC7h";

    // Capture starts before the recording box, the simulator and the window exist, and finish is
    // called only after the inner block ends. Output from their construction and from their
    // teardown is therefore checked too.
    CapturedOutput captured((folder / "output.txt").string());
    // Declared outside the inner block, so its list of shown messages outlives the window and can
    // be scanned for secrets at the end.
    test::RecordingMessageBox box;
    {
        sim::HostOptions options;
        options.timing.latencyMs = 5;
        options.chatterMs = 100;
        test::SimThread unit(options);
        // An empty port means the simulated unit never opened, and nothing after this could reach
        // it.
        ASSERT_FALSE(unit.port().empty());
        const fs::path profileFile = folder / "kept.xml";
        Configurator::Options o;
        o.messageBox = &box;
        o.extraPorts = unit.port();
        // Always answers with the scratch profile path, so the save goes there without a dialog.
        o.chooseFile = [&](Configurator::FileMode, const QString &, const QString &) {
            return std::optional<QString>(QString::fromStdString(profileFile.string()));
        };
        Configurator app(o);
        MainWindow &window = app.mainWindow();
        SettingsPage &page = window.settingsPage();
        page.setText(SettingsBox::edt_passcode, password);
        page.setText(SettingsBox::edt_oldpin, oldPin);
        page.setText(SettingsBox::edt_newpin, newPin);
        page.setText(SettingsBox::edt_g_pwd, gprsPassword);
        page.setText(SettingsBox::edt_port1, "7001");
        page.setText(SettingsBox::edt_port2, "7002");
        page.setText(SettingsBox::Edit1, "1234");

        // Pumps events for up to 20 seconds and returns true as soon as the exact text appears
        // among the messages the box has shown.
        const auto shownOnce = [&](const std::string &text) {
            return QTest::qWaitFor(
                [&] {
                    return std::find(box.shown.begin(), box.shown.end(), text) != box.shown.end();
                },
                20000);
        };
        QTest::mouseClick(window.findChild<QPushButton *>("btn_opencom"), Qt::LeftButton);
        ASSERT_TRUE(shownOnce("versioninf receive completes"));
        QTest::mouseClick(window.findChild<QPushButton *>("btn2"), Qt::LeftButton);
        ASSERT_TRUE(shownOnce("sysinf write completes"));
        // The GPRS password is cleared before the read. The equality check afterwards then proves
        // the value came back from the unit rather than staying in the box.
        page.setText(SettingsBox::edt_g_pwd, "");
        QTest::mouseClick(window.findChild<QPushButton *>("btn1"), Qt::LeftButton);
        ASSERT_TRUE(shownOnce("sysinf read receive completes"));
        EXPECT_EQ(page.text(SettingsBox::edt_g_pwd), gprsPassword)
            << "it went to the unit and back";
        window.findChild<QAction *>("N4")->trigger();
        ASSERT_TRUE(shownOnce("save complete"));
        QTest::mouseClick(window.findChild<QPushButton *>("btn_opencom"), Qt::LeftButton);

        const Expected<Bytes> saved = readFile(profileFile.string());
        ASSERT_TRUE(test::succeeded(saved));
        // The profile file must contain the GPRS password. This shows the search below would find
        // a secret that had been printed.
        EXPECT_NE(saved->find(gprsPassword), Bytes::npos) << "the profile is where they belong";
    }
    const Bytes printed = captured.finish();
    const auto found = test::findSecret(printed, {password, oldPin, newPin, gprsPassword});
    // gtest evaluates the streamed message only when the expectation fails, so *found is read only
    // when a secret was actually found.
    EXPECT_FALSE(found) << *found << " in:\n" << printed;
    // Messages the window shows to the user pass through the recording box, so each of them is
    // searched as well.
    for (const std::string &text : box.shown)
        EXPECT_FALSE(test::findSecret(text, {password, oldPin, newPin, gprsPassword})) << text;
}

}  // namespace
}  // namespace cid::ui
