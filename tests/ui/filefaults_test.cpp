// Profiles under faults, through the window's own menu items: what the user is told, and that a
// file is never half written, damaged, or written at all when it should not be.

#include <gtest/gtest.h>

#include <QAction>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "profile/profile.h"
#include "support/expected.h"
#include "support/faultguard.h"
#include "support/mounts.h"
#include "support/recorders.h"
#include "support/sampleforms.h"
#include "support/scratch.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"
#include "ui/smspage.h"

namespace cid::ui {
namespace {

namespace fs = std::filesystem;

using test::FaultGuard;
using test::namesIn;

Bytes bytesOf(const fs::path &path)
{
    const Expected<Bytes> content = readFile(path.string());
    EXPECT_TRUE(test::succeeded(content));
    return content.valueOr(Bytes());
}

// A file's bytes and its modification time: both stay put when nothing writes it.
struct FileState {
    Bytes bytes;
    timespec modified{};
    bool operator==(const FileState &other) const
    {
        return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileState stateOf(const fs::path &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {bytesOf(path), st.st_mtim};
}

// Everything the two pages hold, through the same seams the profile code uses.
test::FormsPicture pictureOf(MainWindow &window)
{
    return test::pictureOf(window.settingsPage(), window.smsPage());
}

void expectSamePicture(const test::FormsPicture &expected, const test::FormsPicture &actual)
{
    EXPECT_EQ(test::differences(expected, actual), "");
}

class WindowFileFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = std::string();
        o.chooseFile = [this](Configurator::FileMode mode, const QString &,
                              const QString &proposed) -> std::optional<QString> {
            m_asked.push_back(mode);
            m_proposed = proposed;
            if (mode == Configurator::FileMode::Save && m_acceptProposedName)
                return QString::fromStdString((m_folder / proposed.toStdString()).string());
            return m_chosen;
        };
        m_app = std::make_unique<Configurator>(o);
    }
    void TearDown() override { m_app.reset(); }

    MainWindow &window() { return m_app->mainWindow(); }
    void trigger(const char *name)
    {
        auto *a = window().findChild<QAction *>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    void choose(const fs::path &path) { m_chosen = QString::fromStdString(path.string()); }
    // Gives the window values no start-up or loaded file would.
    void fillWindow(const std::string &mark)
    {
        SettingsPage &page = window().settingsPage();
        page.setText(SettingsBox::edt_g_apn, "apn-" + mark);
        page.setText(SettingsBox::edt_passcode, "7391");
        page.setText(SettingsBox::edt_alrno3, "13900" + mark);
        page.setTick(4, 7, true);
        page.setProtocolIndex(1);
        window().smsPage().setCell(1, 2, "12");
        window().smsPage().setCell(3, 2, "Side gate " + mark);
        window().smsPage().setCell(11, 25, "last " + mark);
    }
    // The message boxes shown since `from`.
    std::vector<std::string> shownSince(std::size_t from) const
    {
        return {m_box.shown.begin() + static_cast<std::ptrdiff_t>(from), m_box.shown.end()};
    }

    test::ScratchFolder m_scratch{"cid_filefaults_"};
    const fs::path &m_folder = m_scratch.path();
    cid::test::RecordingMessageBox m_box;
    std::unique_ptr<Configurator> m_app;
    std::optional<QString> m_chosen;
    bool m_acceptProposedName = false;
    std::vector<Configurator::FileMode> m_asked;
    QString m_proposed;
};

TEST_F(WindowFileFaults, AFailedSaveShowsWhyOnceAndLeavesTheOldFileWhole)
{
    // Each case puts its fault in place around a folder that holds the last saved profile, and
    // gives the errno the save must then report, or 0 where this machine cannot make it. A fault
    // the check before the save can see is said before the user is asked to replace the file.
    struct Case {
        const char *name;
        bool seenBeforehand;
        std::function<int(FaultGuard &, const fs::path &folder, const Bytes &old, std::string &why)>
            apply;
    };
    const std::vector<Case> cases = {
        {"read-only folder", true,
         [](FaultGuard &guard, const fs::path &folder, const Bytes &, std::string &why) {
             if (::geteuid() != 0) {
                 guard.closeFolder(folder);
                 return EACCES;
             }
             // Root writes into any folder whatever its mode; a read-only mount stops root too.
             if (!guard.enterPrivateMounts(why))
                 return 0;
             why = test::bindReadOnly(folder);
             return why.empty() ? EROFS : 0;
         }},
        {"full disk", false,
         [](FaultGuard &guard, const fs::path &folder, const Bytes &old, std::string &why) {
             // One page: the old profile fills it, so the new one finds no room.
             if (!guard.enterPrivateMounts(why))
                 return 0;
             why = test::mountTmpfs(folder, "4k");
             if (!why.empty())
                 return 0;
             if (const Status put = writeFileAtomically((folder / "p.xml").string(), old); !put) {
                 why = "cannot put the old profile on the small disk: " + put.error().message;
                 return 0;
             }
             return ENOSPC;
         }},
        {"file size limit", false,
         [](FaultGuard &guard, const fs::path &, const Bytes &, std::string &) {
             guard.limitFileSize(1024);
             return EFBIG;
         }},
    };

    std::string unavailable;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path folder = m_folder / std::to_string(i);
        ASSERT_TRUE(fs::create_directory(folder));
        const fs::path file = folder / "p.xml";

        fillWindow("old");
        choose(file);
        trigger("N4");
        ASSERT_EQ(m_box.shown.back(), "save complete");
        const Bytes old = bytesOf(file);

        FaultGuard guard;
        std::string why;
        const int err = c.apply(guard, folder, old, why);
        if (err == 0) {
            unavailable += std::string(c.name) + ": " + why + "; ";
            continue;
        }
        ASSERT_FALSE(HasFatalFailure());

        fillWindow("new");
        const std::size_t before = m_box.shown.size();
        // Saving over the old profile is asked first, unless the save is known to fail; the
        // user says yes.
        const std::size_t asked = m_box.asked.size();
        m_box.answer = true;
        trigger("N4");
        m_box.answer = false;
        EXPECT_EQ(m_box.asked.size(), asked + (c.seenBeforehand ? 0 : 1));
        const std::vector<std::string> shown = shownSince(before);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0], "save complete");
        EXPECT_NE(shown[0].find(file.string()), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(std::strerror(err)), std::string::npos) << shown[0];
        EXPECT_EQ(bytesOf(file), old);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"p.xml"});
    }
    if (!unavailable.empty())
        GTEST_SKIP() << "not made on this machine: " << unavailable;
}

// Where "Save Profile" lands, for every kind of thing that can stand at the chosen name: what
// the window asks, what it says, and what is on disk afterwards. The names sit in a sticky folder
// everyone may write, as /tmp is; another user is uid 65534, whose links and files only root can
// make: without root those cases are left out, and the test says so.
TEST_F(WindowFileFaults, WhatStandsAtTheChosenNameDecidesWhatIsAskedSaidAndWritten)
{
    constexpr uid_t kOther = 65534;
    const uid_t me = ::geteuid();
    const fs::path shared = m_folder / "shared";
    ASSERT_TRUE(fs::create_directory(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path secret = m_folder / "secret.conf";  // a file of ours outside the folder
    const auto link = [&](const fs::path &to, uid_t owner) {
        return [&, to, owner](const fs::path &at) {
            ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
            if (owner != me) {
                ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
            }
        };
    };
    const auto file = [&](mode_t mode, uid_t owner) {
        return [&, mode, owner](const fs::path &at) {
            test::writeTempFile(at.string(), "old");
            ASSERT_EQ(::chmod(at.c_str(), mode), 0) << at;
            if (owner != me) {
                ASSERT_EQ(::chown(at.c_str(), owner, owner), 0) << at;
            }
        };
    };
    const std::string exists = "%1 already exists. Replace it?";
    const std::string readOnly = "%1 is read-only. Replace it anyway?";
    const std::string done = "save complete";

    // "%1" in a text is the chosen name. `leadsTo` is the regular file behind the name (in the
    // shared folder unless absolute), whose owner and mode are checked; `replaced`, whether it
    // now holds the new profile, or else is as it was, time stamp and all.
    struct Case {
        const char *name;
        bool needsRoot;
        std::string chosen;  // in the shared folder unless absolute
        std::function<void(const fs::path &)> make;
        bool answer;           // to the question, when one is asked
        std::string question;  // "": none is asked
        std::string says;      // "": nothing is said
        fs::file_type stays;   // what stands at the name afterwards
        fs::path leadsTo;      // "": no regular file
        bool replaced;
        uid_t owner;
        mode_t mode;
    };
    const std::vector<Case> cases = {
        {"a new name", false, "new.xml", [](const fs::path &) {}, true, "", done,
         fs::file_type::regular, "new.xml", true, me, 0600},
        {"a file of ours", false, "ours.xml", file(0640, me), true, exists, done,
         fs::file_type::regular, "ours.xml", true, me, 0640},
        {"our own link", false, "mine.xml", link(secret, me), true, exists, done,
         fs::file_type::symlink, secret, true, me, 0600},
        {"another user's link", true, "planted.xml", link(secret, kOther), true, "",
         "%1 is a link that another user put in a folder everyone may write; it was not followed "
         "and nothing was written",
         fs::file_type::symlink, secret, false, me, 0600},
        {"a link to nothing", false, "dangling.xml", link("nowhere.xml", me), true, "",
         "%1 is a link to " + (shared / "nowhere.xml").string() +
             ", which is not there; nothing was written",
         fs::file_type::symlink, "", false, me, 0},
        {"a named pipe", false, "pipe.xml",
         [](const fs::path &at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at; }, true, "",
         "%1 is a named pipe (FIFO), not a regular file; nothing was written", fs::file_type::fifo,
         "", false, me, 0},
        {"a device", false, "/dev/full", [](const fs::path &) {}, true, "",
         "%1 is a device, not a regular file; nothing was written", fs::file_type::character, "",
         false, me, 0},
        {"a folder", false, "folder.xml",
         [](const fs::path &at) { ASSERT_TRUE(fs::create_directory(at)) << at; }, true, "",
         "%1 is a folder, not a regular file; nothing was written", fs::file_type::directory, "",
         false, me, 0},
        {"a read-only file, kept", false, "kept.xml", file(0444, me), false, readOnly, "",
         fs::file_type::regular, "kept.xml", false, me, 0444},
        {"a read-only file, replaced", false, "forced.xml", file(0444, me), true, readOnly, done,
         fs::file_type::regular, "forced.xml", true, me, 0444},
        {"another user's file", true, "theirs.xml", file(0640, kOther), true, exists, done,
         fs::file_type::regular, "theirs.xml", true, kOther, 0640},
    };

    fillWindow("new");
    const Bytes profile = profile::saveProfile(window().settingsPage(), window().smsPage());
    const auto filled = [](std::string text, const fs::path &name) {
        if (const std::size_t at = text.find("%1"); at != std::string::npos)
            text.replace(at, 2, name.string());
        return text;
    };
    std::set<std::string> made;  // what the cases put in the shared folder
    std::string leftOut;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && me != 0) {
            leftOut += std::string(c.name) + "; ";
            continue;
        }
        test::writeTempFile(secret.string(), "secret");
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const fs::path chosen = shared / c.chosen;  // an absolute name stays as it is
        c.make(chosen);
        ASSERT_FALSE(HasFatalFailure());
        if (chosen.parent_path() == shared)
            made.insert(c.chosen);
        const fs::path leadsTo = c.leadsTo.empty() ? fs::path() : shared / c.leadsTo;
        std::optional<FileState> before;
        if (!leadsTo.empty() && fs::exists(leadsTo))
            before = stateOf(leadsTo);

        const std::size_t asked = m_box.asked.size(), shown = m_box.shown.size();
        m_box.answer = c.answer;
        choose(chosen);
        trigger("N4");
        m_box.answer = false;

        EXPECT_EQ(std::vector<std::string>(m_box.asked.begin() + static_cast<std::ptrdiff_t>(asked),
                                           m_box.asked.end()),
                  c.question.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{filled(c.question, chosen)});
        EXPECT_EQ(shownSince(shown), c.says.empty()
                                         ? std::vector<std::string>{}
                                         : std::vector<std::string>{filled(c.says, chosen)});
        EXPECT_EQ(fs::symlink_status(chosen).type(), c.stays);
        if (leadsTo.empty())
            continue;
        if (c.replaced) {
            EXPECT_EQ(bytesOf(leadsTo), profile);
        } else {
            EXPECT_TRUE(before && stateOf(leadsTo) == *before) << "the file was written";
        }
        struct stat st {};
        ASSERT_EQ(::stat(leadsTo.c_str(), &st), 0) << leadsTo;
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.owner == me ? ::getegid() : c.owner);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    // Nothing was created beside what the cases made: no temporary, no target for the link to
    // nothing.
    EXPECT_EQ(namesIn(shared), made);
    EXPECT_EQ(namesIn(m_folder), (std::set<std::string>{"secret.conf", "shared"}));
    if (!leftOut.empty())
        GTEST_SKIP() << "needs root to give files and links to another user: " << leftOut;
}

TEST_F(WindowFileFaults, AProfileThatFailsToLoadChangesNothingAndIsNeverWritten)
{
    fillWindow("kept");
    const Bytes good = profile::saveProfile(window().settingsPage(), window().smsPage());
    const std::size_t lastArea = good.find("    <area64");
    ASSERT_NE(lastArea, Bytes::npos);

    struct Case {
        const char *name;
        Bytes content;
        const char *reason;  // part of the message
    };
    const std::vector<Case> cases = {
        {"not well-formed", good.substr(0, good.size() / 2), "not a well-formed XML file"},
        {"too few elements", good.substr(0, lastArea) + "</MyRoot>\r\n",
         "the profile has only 64 of its 65 parts"},
        {"line break inside an SMS text",
         good.substr(0, lastArea) +
             R"(    <area64 partition="1" zones="2" messages="hi&#13;&#10;#REFA&#13;&#10;"/>)" +
             "\r\n</MyRoot>\r\n",
         "SMS entry 63: the SMS text message holds a control character; delete it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path bad = m_folder / (std::string(c.name) + ".xml");
        ASSERT_TRUE(test::succeeded(writeFileAtomically(bad.string(), c.content)));
        // An old time, so that any write at all shows.
        const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, bad.c_str(), longAgo, 0), 0);
        const FileState badBefore = stateOf(bad);

        fillWindow("kept");
        const test::FormsPicture picture = pictureOf(window());
        std::size_t before = m_box.shown.size();
        choose(bad);
        trigger("N5");
        std::vector<std::string> shown = shownSince(before);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.reason), std::string::npos) << shown[0];
        expectSamePicture(picture, pictureOf(window()));
        EXPECT_TRUE(stateOf(bad) == badBefore) << "the failed file was written";

        // Saving next proposes a fresh name; the failed file is neither proposed nor touched.
        m_acceptProposedName = true;
        before = m_box.shown.size();
        const std::time_t earliest = std::time(nullptr);
        trigger("N4");
        const std::time_t latest = std::time(nullptr);
        m_acceptProposedName = false;
        shown = shownSince(before);
        ASSERT_EQ(shown, std::vector<std::string>{"save complete"});
        const std::string proposed = m_proposed.toStdString();
        EXPECT_TRUE(proposed == profile::proposedFileName(earliest) ||
                    proposed == profile::proposedFileName(latest))
            << proposed;
        EXPECT_NE(proposed, bad.filename().string());
        EXPECT_TRUE(stateOf(bad) == badBefore) << "the failed file was written";
        EXPECT_EQ(bytesOf(m_folder / proposed), good);
        fs::remove(m_folder / proposed);
        EXPECT_EQ(namesIn(m_folder), std::set<std::string>{bad.filename().string()});
        fs::remove(bad);
    }
}

TEST_F(WindowFileFaults, APipeADeviceAFolderOrAHugeFileIsRefusedAtOnceAndChangesNothing)
{
    const fs::path fifo = m_folder / "pipe.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const fs::path folder = m_folder / "folder.xml";
    fs::create_directory(folder);
    const fs::path huge = m_folder / "huge.xml";
    test::writeTempFile(huge.string(), "");
    fs::resize_file(huge, 17 * 1024 * 1024);  // sparse: no disk space taken

    const struct {
        std::string path;
        const char *says;
    } cases[] = {
        {fifo.string(), " is a named pipe (FIFO), not a regular file; nothing was read"},
        {"/dev/zero", " is a device, not a regular file; nothing was read"},
        {folder.string(), " is a folder, not a regular file; nothing was read"},
        {huge.string(), " is larger than 16 MiB; nothing was read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        fillWindow("kept");
        const test::FormsPicture picture = pictureOf(window());
        const std::size_t before = m_box.shown.size();
        choose(c.path);
        trigger("N5");
        EXPECT_EQ(shownSince(before), std::vector<std::string>{c.path + c.says});
        expectSamePicture(picture, pictureOf(window()));
    }
}

TEST_F(WindowFileFaults, CancelledDialogsWriteNothingAndChangeNothing)
{
    // Working in the empty folder, so that a save to the proposed name or to an empty path
    // would land where the test looks.
    const fs::path savedCwd = fs::current_path();
    fs::current_path(m_folder);
    const std::set<std::string> profileFolderBefore =
        Configurator::profileFolder().isEmpty()
            ? std::set<std::string>{}
            : namesIn(Configurator::profileFolder().toStdString());

    fillWindow("kept");
    const test::FormsPicture picture = pictureOf(window());
    m_chosen.reset();
    trigger("N4");
    trigger("N5");
    fs::current_path(savedCwd);

    EXPECT_EQ(m_asked, (std::vector{Configurator::FileMode::Save, Configurator::FileMode::Open}));
    EXPECT_TRUE(m_box.shown.empty());
    EXPECT_TRUE(namesIn(m_folder).empty());
    if (!Configurator::profileFolder().isEmpty()) {
        EXPECT_EQ(namesIn(Configurator::profileFolder().toStdString()), profileFolderBefore);
    }
    expectSamePicture(picture, pictureOf(window()));
}

}  // namespace
}  // namespace cid::ui
