// The atomic whole-file writer and reader: what each save leaves on disk whatever fails under
// it. Most faults come from a system call table that fails one call; what only a real file
// system shows (a full tmpfs, a folder closed to the saving user, a kernel without unnamed
// files, a save killed at any moment) runs in forked children against real folders.

#include "base/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/child.h"
#include "support/expected.h"
#include "support/mounts.h"
#include "support/pty.h"
#include "support/scratch.h"

namespace cid {
namespace {

namespace fs = std::filesystem;
using test::ChildReport;
using test::joined;
using test::runInChild;

std::string joined(const std::set<std::string> &names)
{
    return joined(std::vector<std::string>(names.begin(), names.end()));
}

// Content that differs from `other` in its first byte and at every length.
Bytes patterned(char first, std::size_t size)
{
    Bytes out;
    out.reserve(size);
    for (std::size_t i = 0; out.size() < size; ++i)
        out += Bytes(1, first) + std::to_string(i) + ";";
    out.resize(size);
    return out;
}

// What stands in the target before a save under test: the size of a profile, every byte value.
Bytes oldContent()
{
    Bytes bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes + patterned('O', 4 * 1024 - 256);
}

// A fresh folder per test, removed afterwards.
class AtomicFile : public ::testing::Test {
protected:
    std::set<std::string> names() const { return m_scratch.names(); }
    static std::set<std::string> namesIn(const fs::path &folder) { return test::namesIn(folder); }
    std::string pathOf(const std::string &name) const { return m_scratch.pathOf(name); }

    static mode_t modeOf(const std::string &path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    static Bytes contentOf(const std::string &path)
    {
        const Expected<Bytes> content = readFile(path);
        EXPECT_TRUE(test::succeeded(content));
        return content.valueOr(Bytes());
    }

    test::ScratchFolder m_scratch{"cid_files_"};
    const fs::path &m_dir = m_scratch.path();
};

Bytes allByteValues()
{
    Bytes bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

TEST_F(AtomicFile, WriteThenReadGivesTheSameBytes)
{
    const std::string path = pathOf("p.xml");
    for (const Bytes &content : {allByteValues(), Bytes(300000, 'x'), Bytes()}) {
        ASSERT_TRUE(test::succeeded(writeFileAtomically(path, content)));
        EXPECT_EQ(contentOf(path), content);
        EXPECT_EQ(names(), std::set<std::string>{"p.xml"});
    }
}

TEST_F(AtomicFile, NewFileIsForItsOwnerOnly)
{
    // Whatever the umask would let through, the file holds a password and a PIN.
    const mode_t saved = ::umask(0);
    const Status written = writeFileAtomically(pathOf("new.xml"), "secret");
    ::umask(saved);
    ASSERT_TRUE(test::succeeded(written));
    EXPECT_EQ(modeOf(pathOf("new.xml")), 0600u);
}

TEST_F(AtomicFile, ReplacedFileKeepsItsMode)
{
    // Under the usual umask 022 a kept 0666 shows the mode is set, not left to creation.
    const mode_t saved = ::umask(022);
    for (const mode_t mode : {0640u, 0666u, 0604u, 0400u}) {
        const std::string path = pathOf("kept.xml");
        fs::remove(path);
        {
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "old", 3), 3);
            ::close(fd);
        }
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        // 0400 is read-only: only a forced save replaces it (see the output targets below).
        EXPECT_TRUE(test::succeeded(writeFileAtomically(path, "new", {.force = mode == 0400u})));
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_EQ(contentOf(path), "new");
        EXPECT_EQ(names(), std::set<std::string>{"kept.xml"});
    }
    ::umask(saved);
}

TEST_F(AtomicFile, ALinkIsFollowedAndItsTargetReplacedWithItsMode)
{
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> links;  // link name, where it points
        std::string target;                                        // the file that gets the bytes
    };
    const std::vector<Case> cases = {
        {"a link to a file beside it", {{"p.xml", "real.xml"}}, "real.xml"},
        {"a link into a sub-folder", {{"p.xml", "sub/real.xml"}}, "sub/real.xml"},
        {"a chain of two links", {{"p.xml", "mid.xml"}, {"mid.xml", "sub/real.xml"}},
         "sub/real.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "sub");
        std::ofstream(pathOf(c.target)) << "old";
        ASSERT_EQ(::chmod(pathOf(c.target).c_str(), 0644), 0);
        for (const auto &[link, to] : c.links)
            ASSERT_EQ(::symlink(to.c_str(), pathOf(link).c_str()), 0) << link;
        ASSERT_TRUE(test::succeeded(writeFileAtomically(pathOf("p.xml"), "new")));
        EXPECT_TRUE(fs::is_symlink(pathOf("p.xml"))) << "the link stays a link";
        EXPECT_EQ(contentOf(pathOf(c.target)), "new");
        EXPECT_EQ(modeOf(pathOf(c.target)), 0644u);
    }
}

// Where a save lands, for every kind of thing that can stand at its name. The links sit in a
// sticky folder everyone may write, as /tmp is; another user is uid 65534. Run as root, as a
// save by root is where a planted link does harm; as another user the kernel's own checks
// decide first.
TEST_F(AtomicFile, OutputTargetsAreFollowedOnlyAsTheKernelWouldAndWhatIsThereIsKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files and links to another user";
    constexpr uid_t kOther = 65534;
    const fs::path shared = m_dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string secret = pathOf("secret.conf");  // a file of ours outside the folder
    const auto link = [&](const std::string &name, const std::string &to, uid_t owner) {
        const std::string at = (shared / name).string();
        EXPECT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
        EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
        return at;
    };
    const auto file = [&](const std::string &name, mode_t mode, uid_t owner) {
        const std::string at = (shared / name).string();
        std::ofstream(at) << "old";
        EXPECT_EQ(::chmod(at.c_str(), mode), 0);
        EXPECT_EQ(::chown(at.c_str(), owner, owner), 0);
        return at;
    };
    struct Case {
        const char *name;
        std::function<std::string()> make;  // what stands at the name; the name
        bool force;
        std::optional<ErrorKind> refused;   // nothing: saved
        const char *says;                   // part of the refusal
        std::string changed;                // the file that got "new" ("": none)
        uid_t owner;
        mode_t mode;
    };
    const std::vector<Case> cases = {
        {"a regular file of ours", [&] { return file("ours.xml", 0640, 0); }, false, {}, "",
         "ours.xml", 0, 0640},
        {"our own link", [&] { return link("mine.xml", secret, 0); }, false, {}, "", secret, 0,
         0600},
        {"another user's link in a shared folder",
         [&] { return link("planted.xml", secret, kOther); }, false, ErrorKind::Permission,
         "is a link that another user put in a folder everyone may write", "", 0, 0600},
        {"a link to nothing", [&] { return link("dangling.xml", "nowhere.xml", 0); }, false,
         ErrorKind::NotFound, "which is not there; nothing was written", "", 0, 0},
        {"a named pipe",
         [&] {
             const std::string at = (shared / "pipe").string();
             EXPECT_EQ(::mkfifo(at.c_str(), 0600), 0);
             return at;
         },
         false, ErrorKind::Invalid, "is a named pipe (FIFO), not a regular file", "", 0, 0},
        {"a link to a device", [&] { return link("null", "/dev/null", 0); }, false,
         ErrorKind::Invalid, "is a device, not a regular file; nothing was written", "", 0, 0},
        {"a read-only file", [&] { return file("ro.xml", 0444, 0); }, false,
         ErrorKind::Permission, "read-only: ", "", 0, 0444},
        {"a read-only file, forced", [&] { return file("ro2.xml", 0444, 0); }, true, {}, "",
         "ro2.xml", 0, 0444},
        {"another user's file", [&] { return file("theirs.xml", 0640, kOther); }, false, {}, "",
         "theirs.xml", kOther, 0640},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(secret) << "secret";
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const std::string name = c.make();
        const Expected<OutputTarget> checked = checkOutput(name, {.force = c.force});
        const Status saved = writeFileAtomically(name, "new", {.force = c.force});
        EXPECT_EQ(checked.ok(), saved.ok()) << "the check foresees the save";
        if (c.refused) {
            ASSERT_FALSE(saved.ok());
            EXPECT_EQ(saved.error().kind, *c.refused);
            EXPECT_NE(saved.error().message.find(c.says), std::string::npos)
                << saved.error().message;
            EXPECT_NE(saved.error().message.find(name), std::string::npos);
            EXPECT_EQ(contentOf(secret), "secret");
            if (c.mode) {
                EXPECT_EQ(modeOf(name), c.mode);
            }
            EXPECT_FALSE(fs::exists(pathOf("nowhere.xml")) || fs::exists(shared / "nowhere.xml"));
            continue;
        }
        ASSERT_TRUE(test::succeeded(saved));
        const std::string changed =
            c.changed.front() == '/' ? c.changed : (shared / c.changed).string();
        EXPECT_EQ(contentOf(changed), "new");
        struct stat st {};
        ASSERT_EQ(::stat(changed.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.owner);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    // No temporary was left behind anywhere.
    for (const auto &entry : fs::directory_iterator(shared))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// A caller that would ask the user looks with force: it learns whether the file is read-only,
// while every other refusal still stands. Modes that mean the same for root and for others.
TEST_F(AtomicFile, AForcedLookTellsAReadOnlyFileApartAndLiftsNothingElse)
{
    ASSERT_EQ(::mkfifo(pathOf("fifo").c_str(), 0600), 0);
    const struct {
        const char *name;
        const char *at;    // the name looked at
        const char *file;  // the file behind it: a link to it stands at the name if they differ
        mode_t mode;       // 0: no file is there
        bool readOnly;
    } cases[] = {
        {"a new file", "new.xml", "new.xml", 0, false},
        {"a file its owner may write", "rw.xml", "rw.xml", 0644, false},
        {"a file no one may write", "ro.xml", "ro.xml", 0444, true},
        {"a file only its owner may read", "ro2.xml", "ro2.xml", 0400, true},
        {"a link to a read-only file", "to-ro.xml", "behind.xml", 0444, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = pathOf(c.at), file = pathOf(c.file);
        if (at != file) {
            ASSERT_EQ(::symlink(c.file, at.c_str()), 0);
        }
        if (c.mode) {
            std::ofstream(file) << "old";
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        }
        const Expected<OutputTarget> forced = checkOutput(at, {.force = true});
        ASSERT_TRUE(test::succeeded(forced));
        EXPECT_EQ(forced->readOnly, c.readOnly);
        EXPECT_EQ(forced->existing.has_value(), c.mode != 0);
        EXPECT_EQ(forced->path, file);
        const Expected<OutputTarget> plain = checkOutput(at);
        EXPECT_EQ(plain.ok(), !c.readOnly);
        if (!plain.ok()) {
            EXPECT_EQ(plain.error().kind, ErrorKind::Permission);
        }
    }
    const Expected<OutputTarget> fifo = outputTarget(pathOf("fifo"), {.force = true});
    ASSERT_FALSE(fifo.ok());
    EXPECT_EQ(fifo.error().kind, ErrorKind::Invalid);
}

// What a save cannot do is known before the work whose result it saves.
TEST_F(AtomicFile, AnOutputThatCannotBeWrittenIsKnownBeforehand)
{
    const std::string longName(250, 'n');
    const struct {
        const char *name;
        std::string path;
        const char *says;
    } cases[] = {
        {"a missing folder", pathOf("none/p.xml"), "No such file or directory"},
        {"a file as the folder", pathOf("p.xml/q.xml"), "Not a directory"},
        {"a name whose temporary name is too long", pathOf(longName), "File name too long"},
    };
    std::ofstream(pathOf("p.xml")) << "old";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Expected<OutputTarget> checked = checkOutput(c.path);
        ASSERT_FALSE(checked.ok());
        EXPECT_NE(checked.error().message.find(c.path), std::string::npos);
        EXPECT_NE(checked.error().message.find(c.says), std::string::npos)
            << checked.error().message;
        EXPECT_FALSE(writeFileAtomically(c.path, "new").ok()) << "the save agrees";
    }
    EXPECT_TRUE(test::succeeded(checkOutput(pathOf("fresh.xml"))));
    EXPECT_FALSE(fs::exists(pathOf("fresh.xml"))) << "a check writes nothing";
}

TEST_F(AtomicFile, WhatIsNotARegularFileIsNeverReplaced)
{
    ASSERT_EQ(::mkfifo(pathOf("fifo").c_str(), 0600), 0);
    fs::create_directory(m_dir / "folder");
    ASSERT_EQ(::symlink("fifo", pathOf("to-fifo").c_str()), 0);
    for (const std::string name : {"fifo", "folder", "to-fifo"}) {
        SCOPED_TRACE(name);
        const Status written = writeFileAtomically(pathOf(name), "new");
        ASSERT_FALSE(written.ok());
        const Error &error = written.error();
        EXPECT_EQ(error.kind, ErrorKind::Invalid);
        EXPECT_NE(error.message.find("not a regular file"), std::string::npos) << error.message;
    }
    EXPECT_TRUE(fs::is_fifo(pathOf("fifo")));
    EXPECT_TRUE(fs::is_directory(pathOf("folder")));
    EXPECT_TRUE(fs::is_symlink(pathOf("to-fifo")));
    EXPECT_EQ(names(), (std::set<std::string>{"fifo", "folder", "to-fifo"})) << "no temporary left";
}

TEST_F(AtomicFile, WriteFailingHalfWayKeepsTheOldFileAndLeavesNoTemporary)
{
    // A file size limit makes the write fail part way, for root too.
    const std::string path = pathOf("p.xml");
    ASSERT_TRUE(test::succeeded(writeFileAtomically(path, "old content")));

    rlimit savedLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = savedLimit;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status written = writeFileAtomically(path, Bytes(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &savedLimit);
    std::signal(SIGXFSZ, savedSignal);

    ASSERT_FALSE(written.ok());
    const std::string &error = written.error().message;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
    EXPECT_EQ(contentOf(path), "old content");
    EXPECT_EQ(names(), std::set<std::string>{"p.xml"});
}

TEST_F(AtomicFile, AFolderInTheWayIsLeftAsItIsWithNoTemporary)
{
    fs::create_directory(m_dir / "folder.xml");
    const Status written = writeFileAtomically(pathOf("folder.xml"), "data");
    ASSERT_FALSE(written.ok());
    const std::string &error = written.error().message;
    EXPECT_NE(error.find("is a folder, not a regular file; nothing was written"), std::string::npos)
        << error;
    EXPECT_EQ(names(), std::set<std::string>{"folder.xml"});
    EXPECT_TRUE(fs::is_empty(m_dir / "folder.xml"));
}

TEST_F(AtomicFile, MissingFolderIsReportedAndNothingIsCreated)
{
    const std::string path = pathOf("missing/p.xml");
    const Status written = writeFileAtomically(path, "data");
    ASSERT_FALSE(written.ok());
    const std::string &error = written.error().message;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    EXPECT_TRUE(names().empty());
}

TEST_F(AtomicFile, ReadFailuresNameThePathAndTheReason)
{
    struct Case {
        std::string path;
        int err;
    };
    for (const Case &c : {Case{pathOf("none.xml"), ENOENT}, Case{m_dir.string(), EISDIR}}) {
        const Expected<Bytes> read = readFile(c.path);
        ASSERT_FALSE(read.ok()) << c.path;
        const std::string &error = read.error().message;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
    }
}

// ---- system calls that fail ----

// The error of a system call on `path` that failed with `err`: it names the path and the
// system's reason, and keeps the errno and the kind it stands for.
void expectSystemFailure(const Error &error, const std::string &path, int err, ErrorKind kind)
{
    EXPECT_NE(error.message.find(path), std::string::npos) << error.message;
    EXPECT_NE(error.message.find(std::strerror(err)), std::string::npos) << error.message;
    EXPECT_EQ(error.sysErrno, err);
    EXPECT_EQ(error.kind, kind);
}

// A call that fails with `err`, as a system call does.
int failWith(int err)
{
    errno = err;
    return -1;
}

// Opens for writing fail as on a mounted read-only file system or a folder closed to the user;
// opens for reading (the folder's flush) still work.
int openReadOnlyFolder(const char *path, int flags, mode_t mode, int err)
{
    if ((flags & O_ACCMODE) != O_RDONLY)
        return failWith(err);
    return FileSysApi::system().open(path, flags, mode);
}

// The two ways a save takes: a file without a name where the file system has them, and a named
// temporary where it has not. `withoutUnnamedFiles` wraps a table so that O_TMPFILE is refused
// as such a file system refuses it.
FileSysApi withoutUnnamedFiles(FileSysApi api)
{
    api.open = [inner = api.open](const char *path, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE)
            return failWith(EOPNOTSUPP);
        return inner(path, flags, mode);
    };
    return api;
}

bool folderHasUnnamedFiles(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

TEST_F(AtomicFile, AFailedSystemCallKeepsTheOldFileWholeAndLeavesNoTemporary)
{
    // Each case fails one system call. Whatever the call and whichever way the save takes, the
    // save reports the path and the system's reason, the old file is as it was to the byte, no
    // temporary is left in the folder and no descriptor stays open.
    struct Case {
        const char *name;
        int err;
        ErrorKind kind;
        std::function<void(FileSysApi &)> fault;
        bool unnamedOnly = false;
    };
    const std::vector<Case> cases = {
        {"full disk", ENOSPC, ErrorKind::Io,
         [](FileSysApi &api) {
             api.write = [](int, const void *, std::size_t) -> ssize_t { return failWith(ENOSPC); };
         }},
        {"read-only file system", EROFS, ErrorKind::Io,
         [](FileSysApi &api) {
             api.open = [](const char *p, int f, mode_t m) {
                 return openReadOnlyFolder(p, f, m, EROFS);
             };
         }},
        {"folder closed to the user", EACCES, ErrorKind::Permission,
         [](FileSysApi &api) {
             api.open = [](const char *p, int f, mode_t m) {
                 return openReadOnlyFolder(p, f, m, EACCES);
             };
         }},
        {"failed flush", EIO, ErrorKind::Io,
         [](FileSysApi &api) { api.fsync = [](int) { return failWith(EIO); }; }},
        {"failed rename", EBUSY, ErrorKind::Io,
         [](FileSysApi &api) {
             api.rename = [](const char *, const char *) { return failWith(EBUSY); };
         }},
        {"failed link of the unnamed file", EDQUOT, ErrorKind::Io,
         [](FileSysApi &api) {
             api.linkat = [](int, const char *, int, const char *, int) {
                 return failWith(EDQUOT);
             };
         },
         true},
        {"permissions refused", EPERM, ErrorKind::Permission,
         [](FileSysApi &api) { api.fchmod = [](int, mode_t) { return failWith(EPERM); }; }},
        // A network file system may report a lost write only when the file is closed; the
        // descriptor is gone all the same.
        {"failed close", EIO, ErrorKind::Io,
         [](FileSysApi &api) {
             api.close = [](int fd) {
                 ::close(fd);
                 return failWith(EIO);
             };
         }},
    };

    const std::string path = pathOf("p.xml");
    const Bytes old = oldContent();
    const bool unnamedHere = folderHasUnnamedFiles(m_dir);
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "unnamed file");
        if (!named && !unnamedHere)
            continue;
        for (const Case &c : cases) {
            if (named && c.unnamedOnly)
                continue;
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(test::succeeded(writeFileAtomically(path, old)));
            FileSysApi api = FileSysApi::system();
            c.fault(api);
            if (named)
                api = withoutUnnamedFiles(api);

            const int descriptors = test::openDescriptorCount();
            const Status written = writeFileAtomically(api, path, patterned('N', 64 * 1024));
            ASSERT_FALSE(written.ok());
            expectSystemFailure(written.error(), path, c.err, c.kind);
            EXPECT_EQ(contentOf(path), old);
            EXPECT_EQ(names(), std::set<std::string>{"p.xml"}) << joined(names());
            EXPECT_EQ(test::openDescriptorCount(), descriptors);
        }
    }
    if (!unnamedHere)
        GTEST_SKIP() << m_dir << " has no unnamed files: only the named way was tried";
}

TEST_F(AtomicFile, AFolderThatCannotBeFlushedIsReportedOnceTheSaveStands)
{
    // The rename has happened: the new content is there and no temporary is left; only a
    // refusal to flush folders at all (EINVAL) is no failure.
    struct Case {
        int err;
        bool reported;
    };
    const std::string path = pathOf("p.xml");
    for (const Case &c : {Case{EIO, true}, Case{EINVAL, false}}) {
        SCOPED_TRACE(std::strerror(c.err));
        ASSERT_TRUE(test::succeeded(writeFileAtomically(path, oldContent())));
        FileSysApi api = FileSysApi::system();
        api.fsync = [err = c.err](int fd) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
                return failWith(err);
            return ::fsync(fd);
        };
        const Bytes fresh = patterned('F', 10000);
        const Status written = writeFileAtomically(api, path, fresh);
        ASSERT_EQ(written.ok(), !c.reported);
        if (c.reported) {
            const std::string &error = written.error().message;
            EXPECT_NE(error.find("saved"), std::string::npos) << error;
            EXPECT_NE(error.find(path), std::string::npos) << error;
            EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
        }
        EXPECT_EQ(contentOf(path), fresh);
        EXPECT_EQ(names(), std::set<std::string>{"p.xml"}) << joined(names());
    }
}

TEST_F(AtomicFile, InterruptedAndShortTransfersStillMoveEveryByte)
{
    // Every other call is interrupted before it moves anything, and the rest move at most seven
    // bytes: both ends keep going until all of it is through.
    bool interrupt = false;
    FileSysApi api = FileSysApi::system();
    api.write = [&](int fd, const void *buf, std::size_t count) -> ssize_t {
        if ((interrupt = !interrupt))
            return failWith(EINTR);
        return ::write(fd, buf, std::min<std::size_t>(count, 7));
    };
    api.read = [&](int fd, void *buf, std::size_t count) -> ssize_t {
        if ((interrupt = !interrupt))
            return failWith(EINTR);
        return ::read(fd, buf, std::min<std::size_t>(count, 7));
    };
    const std::string path = pathOf("p.xml");
    const Bytes content = oldContent();
    ASSERT_TRUE(test::succeeded(writeFileAtomically(api, path, content)));
    EXPECT_EQ(contentOf(path), content);
    const Expected<Bytes> read = readFile(api, path);
    ASSERT_TRUE(test::succeeded(read));
    EXPECT_EQ(*read, content);
}

TEST_F(AtomicFile, AFailedReadNamesThePathAndTheReasonAndChangesNothing)
{
    struct Case {
        const char *name;
        int err;
        ErrorKind kind;
        std::function<void(FileSysApi &)> fault;
    };
    const std::vector<Case> cases = {
        {"no such file", ENOENT, ErrorKind::NotFound,
         [](FileSysApi &api) {
             api.open = [](const char *, int, mode_t) { return failWith(ENOENT); };
         }},
        {"closed to the user", EACCES, ErrorKind::Permission,
         [](FileSysApi &api) {
             api.open = [](const char *, int, mode_t) { return failWith(EACCES); };
         }},
        {"read error", EIO, ErrorKind::Io,
         [](FileSysApi &api) {
             api.read = [](int, void *, std::size_t) -> ssize_t { return failWith(EIO); };
         }},
    };
    const std::string path = pathOf("p.xml");
    ASSERT_TRUE(test::succeeded(writeFileAtomically(path, oldContent())));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileSysApi api = FileSysApi::system();
        c.fault(api);
        const int descriptors = test::openDescriptorCount();
        const Expected<Bytes> read = readFile(api, path);
        ASSERT_FALSE(read.ok());
        expectSystemFailure(read.error(), path, c.err, c.kind);
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
    }
}

// ---- saving under real faults, in child processes ----

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;
#endif
#ifdef __NR_open
constexpr std::uint32_t kOpenCall = __NR_open;
#else
constexpr std::uint32_t kOpenCall = __NR_openat;
#endif

// From here on, in the calling process only, every open with O_TMPFILE fails with EOPNOTSUPP,
// as on a file system without unnamed files, so that the named way is taken. False where the
// filter cannot be installed or does not take. Call it in a child only: it cannot be undone.
bool refuseUnnamedFiles()
{
    if (kAuditArch == 0)
        return false;
    // The flags' low word; O_TMPFILE is its own bit plus O_DIRECTORY, and only the bit is asked
    // about so that folders still open.
    constexpr std::uint32_t tmpFileBit = O_TMPFILE & ~O_DIRECTORY;
    constexpr std::uint32_t argument1 = offsetof(seccomp_data, args) + 1 * sizeof(std::uint64_t);
    constexpr std::uint32_t argument2 = offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t);
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 0, 7),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument2),
        BPF_STMT(BPF_JMP | BPF_JA, 2),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpenCall, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument1),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpFileBit, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
    };
    sock_fprog filter{};
    filter.len = static_cast<unsigned short>(sizeof program / sizeof program[0]);
    filter.filter = program;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
        return false;
    const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EOPNOTSUPP;
}

// The two ways a save can take: a file without a name where the file system has them, and a
// named temporary where it has not.
struct SaveWay {
    const char *name;
    bool withoutUnnamedFiles;
};
constexpr SaveWay kSaveWays[] = {{"unnamed file", false}, {"named temporary", true}};

TEST_F(AtomicFile, KillAtAnyMomentLeavesAWholeVersionAndTheNextSaveLeavesNoTemporary)
{
    // A child saves two profiles in turn until it is killed at a random moment. Whatever the
    // moment, the target is one whole version with its kept mode, and a temporary the kill left
    // is gone as soon as another save has run.
    constexpr int kRounds = 300;
    const Bytes initial = oldContent();
    const Bytes a = patterned('A', 200 * 1024);
    const Bytes b = patterned('B', 150 * 1024);
    const char *given = std::getenv("CIDCONF_KILL_SEED");
    const std::uint32_t seed = given ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10))
                                     : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with CIDCONF_KILL_SEED)");
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(0, 5000);

    for (const SaveWay &way : kSaveWays) {
        SCOPED_TRACE(way.name);
        const fs::path folder = m_dir / (way.withoutUnnamedFiles ? "named" : "unnamed");
        ASSERT_TRUE(fs::create_directory(folder));
        const std::string path = (folder / "p.xml").string();
        ASSERT_TRUE(test::succeeded(writeFileAtomically(path, initial)));
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

        std::set<pid_t> earlier;
        int roundsLeavingATemporary = 0;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            int saved[2];
            ASSERT_EQ(::pipe2(saved, O_CLOEXEC), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(saved[0]);
                if (way.withoutUnnamedFiles && !refuseUnnamedFiles())
                    ::_exit(3);
                // Tells the parent once a whole save (with its clean-up) has run.
                for (bool first = true;; first = false) {
                    if (!writeFileAtomically(path, a))
                        ::_exit(4);
                    if (first && !test::writeAll(saved[1], "s"))
                        ::_exit(5);
                    if (!writeFileAtomically(path, b))
                        ::_exit(4);
                }
            }
            ::close(saved[1]);
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
            ASSERT_EQ(::kill(child, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            char byte = 0;
            const bool savedOnce = ::read(saved[0], &byte, 1) == 1;
            ::close(saved[0]);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "the child stopped by itself with exit code " << WEXITSTATUS(status)
                << " (3: no filter, 4: a save failed)";

            const Bytes now = contentOf(path);
            ASSERT_TRUE(now == initial || now == a || now == b)
                << now.size() << " bytes starting " << now.substr(0, 16);
            ASSERT_EQ(modeOf(path), 0640u);
            const std::string ofThisChild = ".p.xml." + std::to_string(child) + ".";
            for (const std::string &name : namesIn(folder)) {
                if (name == "p.xml")
                    continue;
                if (name.starts_with(ofThisChild) && name.ends_with(".tmp")) {
                    ++roundsLeavingATemporary;
                    continue;
                }
                const bool ofAnEarlierChild =
                    std::any_of(earlier.begin(), earlier.end(), [&](pid_t pid) {
                        return name.starts_with(".p.xml." + std::to_string(pid) + ".");
                    });
                ASSERT_TRUE(ofAnEarlierChild) << "a stray file: " << name;
                ASSERT_FALSE(savedOnce) << name << " survived a later save";
            }
            earlier.insert(child);
        }
        RecordProperty(
            std::string(way.withoutUnnamedFiles ? "named" : "unnamed") + "RoundsLeavingATemporary",
            roundsLeavingATemporary);

        ASSERT_TRUE(test::succeeded(writeFileAtomically(path, initial)));
        EXPECT_EQ(contentOf(path), initial);
        EXPECT_EQ(modeOf(path), 0640u);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"p.xml"});
    }
}

// The id of a child that has exited and been reaped: no process holds it now.
pid_t goneProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return child;
}

TEST_F(AtomicFile, ASaveRemovesOnlyTheTemporariesOfItsTargetWhoseProcessIsGone)
{
    const pid_t goneId = goneProcessId();
    ASSERT_GT(goneId, 0);
    ASSERT_NE(::kill(goneId, 0), 0);
    ASSERT_EQ(errno, ESRCH);
    const std::string gone = std::to_string(goneId);
    const std::string live = std::to_string(::getpid());

    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases = {
        {".p.xml." + gone + ".0123abcd.tmp", true},
        {".p.xml." + gone + ".ffffffff.tmp", true},
        // Its process may be saving right now.
        {".p.xml." + live + ".0123abcd.tmp", false},
        {".p.xml.1.0123abcd.tmp", false},
        // Other targets' temporaries, one of them a target whose name starts with ours.
        {".q.xml." + gone + ".0123abcd.tmp", false},
        {".p.xml.1." + gone + ".0123abcd.tmp", false},
        {".p.xm." + gone + ".0123abcd.tmp", false},
        // Files we never make: no dot, other tokens, other endings, no process id.
        {"p.xml." + gone + ".0123abcd.tmp", false},
        {".p.xml." + gone + ".0123ABCD.tmp", false},
        {".p.xml." + gone + ".0123abc.tmp", false},
        {".p.xml." + gone + ".0123abcd.tmp~", false},
        {".p.xml.0" + gone + ".0123abcd.tmp", false},
        {".p.xml.0123abcd.tmp", false},
        {".p.xml.aB3xYz", false},
    };
    const std::string path = pathOf("p.xml");
    ASSERT_TRUE(test::succeeded(writeFileAtomically(path, "old")));
    std::set<std::string> kept{"p.xml"};
    for (const Case &c : cases) {
        const int fd = ::open(pathOf(c.name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        ASSERT_GE(fd, 0) << c.name;
        ::close(fd);
        if (!c.removed)
            kept.insert(c.name);
    }

    ASSERT_TRUE(test::succeeded(writeFileAtomically(path, oldContent())));
    EXPECT_EQ(contentOf(path), oldContent());
    EXPECT_EQ(names(), kept) << joined(names());
}

TEST_F(AtomicFile, ReadOnlyFolderKeepsTheOldFile)
{
    // Root writes into any folder: the save runs in a child that has given root up.
    constexpr uid_t kNobody = 65534;
    const std::string path = pathOf("p.xml");
    for (const SaveWay &way : kSaveWays) {
        SCOPED_TRACE(way.name);
        fs::permissions(m_dir, fs::perms::owner_all);
        ASSERT_TRUE(test::succeeded(writeFileAtomically(path, oldContent())));
        // The file itself is anyone's to write: only the folder stands in the way.
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);

        const ChildReport report = runInChild([&]() -> std::vector<std::string> {
            if (::geteuid() == 0) {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                    ::setuid(kNobody) != 0)
                    return {"failed", std::string("cannot give up root: ") + std::strerror(errno)};
                // Giving up root makes /proc/self ours no more, and the unnamed way needs it.
                ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
            }
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0)
                return {"skip", "the folder's parents are closed to uid 65534: " + path};
            if (way.withoutUnnamedFiles && !refuseUnnamedFiles())
                return {"failed", "cannot refuse O_TMPFILE here"};
            const Status written = writeFileAtomically(path, "new content");
            return {written ? "written" : "refused",
                    written ? std::string() : written.error().message};
        });
        ASSERT_TRUE(report.exitedCleanly) << "status " << report.status;
        ASSERT_EQ(report.lines.size(), 2u) << joined(report.lines);
        if (report.lines[0] == "skip")
            GTEST_SKIP() << report.lines[1];
        ASSERT_EQ(report.lines[0], "refused") << report.lines[1];
        EXPECT_NE(report.lines[1].find(path), std::string::npos) << report.lines[1];
        EXPECT_NE(report.lines[1].find(std::strerror(EACCES)), std::string::npos)
            << report.lines[1];
        EXPECT_EQ(contentOf(path), oldContent());
        EXPECT_EQ(names(), std::set<std::string>{"p.xml"});
    }
}

TEST_F(AtomicFile, FullDiskKeepsTheOldFileAndFreesWhatTheFailedSaveTook)
{
    const fs::path disk = m_dir / "disk";
    ASSERT_TRUE(fs::create_directory(disk));
    const std::string path = (disk / "p.xml").string();
    const Bytes bigger(256 * 1024, 'n');
    // Fits beside the old file only when the failed save has given its space back.
    const Bytes medium = patterned('M', 40 * 1024);

    for (const SaveWay &way : kSaveWays) {
        SCOPED_TRACE(way.name);
        const ChildReport report = runInChild([&]() -> std::vector<std::string> {
            std::string why = test::enterPrivateMounts();
            if (why.empty())
                why = test::mountTmpfs(disk, "64k");
            if (!why.empty())
                return {"skip", why};
            if (way.withoutUnnamedFiles && !refuseUnnamedFiles())
                return {"failed", "cannot refuse O_TMPFILE here"};
            if (const Status old = writeFileAtomically(path, oldContent()); !old)
                return {"failed", "the old profile: " + old.error().message};
            const Status written = writeFileAtomically(path, bigger);
            const Bytes afterFailure = readFile(path).valueOr(Bytes());
            std::string names;
            for (const auto &entry : fs::directory_iterator(disk))
                names += entry.path().filename().string() + "/";
            const Status retried = writeFileAtomically(path, medium);
            const Bytes afterRetry = readFile(path).valueOr(Bytes());
            return {written ? "written" : "refused",
                    written ? std::string() : written.error().message,
                    afterFailure == oldContent() ? "old whole" : "old damaged", names,
                    retried ? (afterRetry == medium ? "retried" : "retry damaged")
                            : retried.error().message};
        });
        ASSERT_TRUE(report.exitedCleanly) << "status " << report.status;
        ASSERT_GE(report.lines.size(), 2u) << joined(report.lines);
        if (report.lines[0] == "skip")
            GTEST_SKIP() << report.lines[1];
        ASSERT_EQ(report.lines.size(), 5u) << joined(report.lines);
        const std::string &error = report.lines[1];
        EXPECT_EQ(report.lines[0], "refused");
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        EXPECT_EQ(report.lines[2], "old whole");
        EXPECT_EQ(report.lines[3], "p.xml/") << "nothing beside the target";
        EXPECT_EQ(report.lines[4], "retried");
    }
}

// ---- files that must be regular and small ----

constexpr std::uint64_t kMiB = 1024 * 1024;

// readRegularFile on a thread of its own, with a watchdog: a read that hangs (a named pipe
// opened for reading blocks until a writer comes) fails the test, and a writer is then opened
// to set the reader free.
Expected<Bytes> readPromptly(const FileSysApi &api, const std::string &path, std::uint64_t limit)
{
    auto running = std::async(std::launch::async,
                              [&api, path, limit] { return readRegularFile(api, path, limit); });
    if (running.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the read of " << path << " blocked";
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    return running.get();
}

TEST_F(AtomicFile, OnlyARegularFileUpToTheLimitIsReadAndTheRestIsRefusedAtOnce)
{
    const std::string small = pathOf("p.xml");
    test::writeTempFile(small, oldContent());
    // Sparse: sizes without the disk space.
    const auto sparse = [&](const std::string &name, std::uint64_t size) {
        const std::string path = pathOf(name);
        test::writeTempFile(path, "");
        fs::resize_file(path, size);
        return path;
    };
    const std::string atLimit = sparse("limit.xml", 16 * kMiB);
    const std::string tooBig = sparse("big.xml", 17 * kMiB);
    const std::string fifo = pathOf("pipe.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const std::string folder = pathOf("folder.xml");
    fs::create_directory(folder);

    struct Case {
        const char *name;
        std::string path;
        std::uint64_t size;  // of what is read, when it is read
        const char *says;    // the refusal; nullptr: read
    };
    const std::vector<Case> cases = {
        {"regular file", small, oldContent().size(), nullptr},
        {"exactly at the limit", atLimit, 16 * kMiB, nullptr},
        {"one MiB over", tooBig, 0, " is larger than 16 MiB; nothing was read"},
        {"named pipe with no writer", fifo, 0,
         " is a named pipe (FIFO), not a regular file; nothing was read"},
        {"device", "/dev/zero", 0, " is a device, not a regular file; nothing was read"},
        {"folder", folder, 0, " is a folder, not a regular file; nothing was read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int descriptors = test::openDescriptorCount();
        const Expected<Bytes> r = readPromptly(FileSysApi::system(), c.path, 16 * kMiB);
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
        if (!c.says) {
            ASSERT_TRUE(test::succeeded(r));
            EXPECT_EQ(r->size(), c.size);
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, ErrorKind::Invalid);
        EXPECT_EQ(r.error().message, c.path + c.says);
    }
    // A file that is not there is not refused: it failed, as with any other read.
    const Expected<Bytes> missing =
        readPromptly(FileSysApi::system(), pathOf("none.xml"), 16 * kMiB);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
    EXPECT_NE(missing.error().message.find(std::strerror(ENOENT)), std::string::npos)
        << missing.error().message;
}

TEST_F(AtomicFile, AFileThatGrowsWhileItIsReadStopsTheReadAtTheLimit)
{
    const std::string path = pathOf("p.xml");
    test::writeTempFile(path, "small");
    // The file was small when it was looked at, and never ends after that.
    std::uint64_t delivered = 0;
    FileSysApi api = FileSysApi::system();
    api.read = [&](int, void *buf, std::size_t count) -> ssize_t {
        std::memset(buf, 'x', count);
        delivered += count;
        return static_cast<ssize_t>(count);
    };
    const Expected<Bytes> r = readPromptly(api, path, kMiB);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrorKind::Invalid);
    EXPECT_EQ(r.error().message, path + " is larger than 1 MiB; nothing was read");
    EXPECT_EQ(delivered, kMiB + 1) << "one byte past the limit is all it takes";
}

}  // namespace
}  // namespace cid
