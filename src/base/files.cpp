#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

#include "base/translate.h"

namespace cid {

std::string timestampedName(std::string_view stem, std::string_view extension, std::time_t when)
{
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr)
        return std::string(stem) + std::string(extension);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string(stem) + stamp + std::string(extension);
}

namespace {

// A failed system call on `path`: "cannot open /tmp/p.xml: No such file or directory".
Error systemError(const std::string &what, const std::string &path, int err)
{
    const ErrorKind kind = err == ENOENT                   ? ErrorKind::NotFound
                           : err == EACCES || err == EPERM ? ErrorKind::Permission
                                                           : ErrorKind::Io;
    return makeError(kind, what + " " + path + ": " + std::strerror(err), err);
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the kernel, guarding shared folders, would follow the link `link` (owned by
// `linkOwner`) for us: in a sticky folder everyone may write (such as /tmp) only a link of our
// own or of the folder's owner is followed, so that nobody can point our output at a file of
// ours by planting a link where we write.
bool mayFollow(const FileSysApi &sys, const std::string &link, uid_t linkOwner)
{
    struct stat folder {};
    if (sys.stat(folderOf(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkOwner == ::geteuid() || linkOwner == folder.st_uid;
}

// Whether we may write the file as its mode says. Root may write any file, so for root a file
// that no one may write counts as read-only: someone made it so on purpose.
bool writable(const FileSysApi &sys, const std::string &path, const struct stat &st)
{
    if (::geteuid() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return sys.access(path.c_str(), W_OK) == 0;
}

// Something other than a regular file where one is read or written: refused, with its kind.
Error notARegularFile(const std::string &path, mode_t mode, bool reading)
{
    std::string text;
    if (S_ISFIFO(mode))
        text = reading ? translate("cid::Files",
                                   "%1 is a named pipe (FIFO), not a regular file; nothing was read")
                       : translate("cid::Files", "%1 is a named pipe (FIFO), not a regular file; "
                                                 "nothing was written");
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        text = reading ? translate("cid::Files",
                                   "%1 is a device, not a regular file; nothing was read")
                       : translate("cid::Files",
                                   "%1 is a device, not a regular file; nothing was written");
    else if (S_ISDIR(mode))
        text = reading ? translate("cid::Files",
                                   "%1 is a folder, not a regular file; nothing was read")
                       : translate("cid::Files",
                                   "%1 is a folder, not a regular file; nothing was written");
    else
        text = reading ? translate("cid::Files", "%1 is not a regular file; nothing was read")
                       : translate("cid::Files", "%1 is not a regular file; it was left as it is");
    return makeError(ErrorKind::Invalid, fillArguments(text, {path}));
}

bool writeAll(const FileSysApi &sys, int fd, BytesView bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = sys.write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Temporary names: "." + target name + "." + process id + "." + token + ".tmp".
constexpr std::size_t kTokenLength = 8;
constexpr std::string_view kTemporarySuffix = ".tmp";
// Tries at fresh names before giving up; a clash needs a leftover of an earlier process that
// had the same id and drew the same token.
constexpr int kNameAttempts = 16;

// Eight lowercase hexadecimal digits, different on each call.
std::string randomToken(const FileSysApi &sys)
{
    std::uint32_t value = 0;
    if (sys.getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        // No entropy yet (early boot): the clock and a counter still differ call by call, and
        // a clash only costs another attempt.
        static std::atomic<std::uint32_t> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        value = static_cast<std::uint32_t>(now.tv_nsec) ^ (counter++ * 0x9E3779B9u);
    }
    char token[kTokenLength + 1];
    std::snprintf(token, sizeof token, "%08x", static_cast<unsigned>(value));
    return std::string(token, kTokenLength);
}

std::string temporaryPath(const FileSysApi &sys, const std::string &folder, const std::string &base)
{
    return folder + "/." + base + "." + std::to_string(::getpid()) + "." + randomToken(sys) +
           std::string(kTemporarySuffix);
}

// The process that made `name` as a temporary of `base`, or 0 when `name` is not one. The parse
// is exact, so that a temporary of a target whose name starts with ours (".p.xml.1.<pid>.<token>
// .tmp" belongs to "p.xml.1") never counts as one of ours.
pid_t temporaryOwner(std::string_view name, std::string_view base)
{
    if (name.size() < base.size() + 2 || name[0] != '.' || name.substr(1, base.size()) != base ||
        name[base.size() + 1] != '.')
        return 0;
    name.remove_prefix(base.size() + 2);
    if (!name.ends_with(kTemporarySuffix))
        return 0;
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return 0;
    const std::string_view digits = name.substr(0, dot);
    const std::string_view token = name.substr(dot + 1);
    if (token.size() != kTokenLength || !std::all_of(token.begin(), token.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
        return 0;
    // Process ids stay below 2^22 on Linux; nine digits cannot overflow and no id starts with 0.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    pid_t pid = 0;
    for (const char c : digits)
        pid = pid * 10 + (c - '0');
    return pid;
}

// A save killed between naming its file and the rename cannot clean up after itself; the next
// save of the same target does. Only temporaries whose process is gone are touched: another
// process may be saving this very target right now. Best effort: a folder we cannot list keeps
// its leftovers and the save goes on.
void removeAbandonedTemporaries(const FileSysApi &sys, const std::string &folder,
                                const std::string &base)
{
    DIR *dir = sys.opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *entry = sys.readdir(dir)) {
        const pid_t owner = temporaryOwner(entry->d_name, base);
        if (owner > 0 && sys.kill(owner, 0) != 0 && errno == ESRCH)
            sys.unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    sys.closedir(dir);
}

// Whether the named way is worth a try after O_TMPFILE failed with `err`: the file system has
// no unnamed files, or the kernel predates them (it then says EISDIR or ENOENT). A missing folder
// says ENOENT too, and the named way reports it as it always has.
bool refusesUnnamedFiles(int err)
{
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT;
}

// Creates the content's file under a temporary name; -1 with errno set on failure.
int createNamed(const FileSysApi &sys, const std::string &folder, const std::string &base,
                std::string &temp)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temp = temporaryPath(sys, folder, base);
        const int fd =
            sys.open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    temp.clear();
    return -1;
}

// Gives the flushed unnamed file its temporary name; false with errno set on failure.
bool linkUnnamed(const FileSysApi &sys, int fd, const std::string &folder, const std::string &base,
                 std::string &temp)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temp = temporaryPath(sys, folder, base);
        if (sys.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    temp.clear();
    return false;
}

// Reads to the end of the file, or one byte past `limit`, which is enough to know the file is
// larger; appends to `bytes`.
Status readUpTo(const FileSysApi &sys, int fd, const std::string &path, std::uint64_t limit,
                Bytes &bytes)
{
    char buffer[65536];
    while (bytes.size() <= limit) {
        const std::uint64_t wanted =
            std::min<std::uint64_t>(sizeof buffer, limit + 1 - bytes.size());
        const ssize_t n = sys.read(fd, buffer, static_cast<std::size_t>(wanted));
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            return systemError("cannot read", path, errno);
        }
    }
    return {};
}

}  // namespace

Expected<Bytes> readFile(const std::string &path)
{
    return readFile(FileSysApi::system(), path);
}

Expected<Bytes> readFile(const FileSysApi &sys, const std::string &path)
{
    const int fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return systemError("cannot open", path, errno);
    Bytes bytes;
    const Status read =
        readUpTo(sys, fd, path, std::numeric_limits<std::uint64_t>::max() - 1, bytes);
    sys.close(fd);
    if (!read)
        return read.error();
    return bytes;
}

Expected<Bytes> readRegularFile(const std::string &path, std::uint64_t limit)
{
    return readRegularFile(FileSysApi::system(), path, limit);
}

Expected<Bytes> readRegularFile(const FileSysApi &sys, const std::string &path, std::uint64_t limit)
{
    // Non-blocking, so that opening a named pipe with no writer, or a device that waits for a
    // line, returns at once; no controlling terminal from a tty that is opened by mistake.
    const int fd = sys.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
    if (fd < 0)
        return systemError("cannot open", path, errno);
    // Every way out from here closes the descriptor; the error is made before, while errno
    // still holds the failed call's reason.
    const auto fail = [&](Error error) {
        sys.close(fd);
        return error;
    };
    const auto refuse = [&](std::string text) {
        return fail(makeError(ErrorKind::Invalid, std::move(text)));
    };
    struct stat st {};
    if (sys.fstat(fd, &st) != 0)
        return fail(systemError("cannot read", path, errno));
    if (!S_ISREG(st.st_mode))
        return fail(notARegularFile(path, st.st_mode, true));
    constexpr std::uint64_t kMiB = 1024 * 1024;
    const std::string limitText = limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB"
                                                    : std::to_string(limit) + " bytes";
    const auto tooBig = [&] {
        return refuse(fillArguments(
            translate("cid::Files", "%1 is larger than %2; nothing was read"), {path, limitText}));
    };
    if (static_cast<std::uint64_t>(st.st_size) > limit)
        return tooBig();

    // A regular file never blocks; the flag goes only so that a read is an ordinary one.
    const int flags = sys.fcntl(fd, F_GETFL, 0);
    if (flags < 0 || sys.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(systemError("cannot read", path, errno));
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    if (const Status read = readUpTo(sys, fd, path, limit, bytes); !read)
        return fail(read.error());
    if (bytes.size() > limit)
        return tooBig();
    sys.close(fd);
    return bytes;
}

Expected<OutputTarget> outputTarget(const std::string &requested, const OutputOptions &options)
{
    return outputTarget(FileSysApi::system(), requested, options);
}

Expected<OutputTarget> outputTarget(const FileSysApi &sys, const std::string &requested,
                                    const OutputOptions &options)
{
    OutputTarget target;
    target.path = requested;
    // As many links as the kernel itself follows.
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (sys.lstat(target.path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return systemError("cannot open", requested, errno);
            if (hops > 0)
                return makeError(ErrorKind::NotFound,
                                 fillArguments(translate("cid::Files",
                                                         "%1 is a link to %2, which is not "
                                                         "there; nothing was written"),
                                               {requested, target.path}));
            return target;  // a new file
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISREG(st.st_mode))
                return notARegularFile(requested, st.st_mode, false);
            target.readOnly = !writable(sys, target.path, st);
            if (target.readOnly && !options.force)
                return makeError(ErrorKind::Permission,
                                 fillArguments(translate("cid::Files",
                                                         "read-only: %1; nothing was written"),
                                               {requested}));
            target.existing = st;
            return target;
        }
        if (hops == 40)
            return systemError("cannot open", requested, ELOOP);
        if (!mayFollow(sys, target.path, st.st_uid))
            return makeError(ErrorKind::Permission,
                             fillArguments(translate("cid::Files",
                                                     "%1 is a link that another user put in a "
                                                     "folder everyone may write; it was not "
                                                     "followed and nothing was written"),
                                           {requested}));
        char next[4096];
        const ssize_t n = sys.readlink(target.path.c_str(), next, sizeof next);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof next)
            return systemError("cannot open", requested, n < 0 ? errno : ENAMETOOLONG);
        const std::string to(next, static_cast<std::size_t>(n));
        target.path = to.front() == '/' ? to : folderOf(target.path) + "/" + to;
    }
}

Expected<int> openAppending(const std::string &requested, const OutputOptions &options)
{
    const Expected<OutputTarget> target = outputTarget(requested, options);
    if (!target)
        return target.error();
    // Without blocking, so that a named pipe put there since the look above cannot hold the open
    // for ever; and no link put there since is followed.
    const int fd = ::open(target->path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                              O_NOFOLLOW,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return systemError("cannot open", requested, errno == ENXIO ? EINVAL : errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const Error error = systemError("cannot open", requested, errno);
        ::close(fd);
        return error;
    }
    const int flags = S_ISREG(st.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
    if (!S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const Error error = S_ISREG(st.st_mode) ? systemError("cannot open", requested, errno)
                                                : notARegularFile(requested, st.st_mode, false);
        ::close(fd);
        return error;
    }
    return fd;
}

Expected<OutputTarget> checkOutput(const std::string &path, const OutputOptions &options)
{
    return checkOutput(FileSysApi::system(), path, options);
}

Expected<OutputTarget> checkOutput(const FileSysApi &sys, const std::string &requested,
                                   const OutputOptions &options)
{
    Expected<OutputTarget> target = outputTarget(sys, requested, options);
    if (!target)
        return target.error();
    // The save's temporary name is the longest name it puts in the folder.
    const std::string base = baseNameOf(target->path);
    const std::size_t temporaryLength = 1 + base.size() + 1 + std::to_string(::getpid()).size() +
                                        1 + kTokenLength + kTemporarySuffix.size();
    if (base.empty() || temporaryLength > NAME_MAX || target->path.size() >= PATH_MAX)
        return systemError("cannot create a temporary file beside", requested, ENAMETOOLONG);
    const std::string folder = folderOf(target->path);
    struct stat st {};
    if (sys.stat(folder.c_str(), &st) != 0)
        return systemError("cannot create a temporary file beside", requested, errno);
    if (!S_ISDIR(st.st_mode))
        return systemError("cannot create a temporary file beside", requested, ENOTDIR);
    if (sys.access(folder.c_str(), W_OK | X_OK) != 0)
        return systemError("cannot create a temporary file beside", requested, errno);
    return target;
}

Status writeFileAtomically(const std::string &path, BytesView content,
                           const OutputOptions &options)
{
    return writeFileAtomically(FileSysApi::system(), path, content, options);
}

Status writeFileAtomically(const FileSysApi &sys, const std::string &requested, BytesView content,
                           const OutputOptions &options)
{
    const Expected<OutputTarget> target = outputTarget(sys, requested, options);
    if (!target)
        return target.error();
    const std::string &path = target->path;
    // A profile holds the device password and the SIM PIN: a new one is for its owner's eyes
    // only, while a file the user has already shared keeps the mode they gave it.
    const mode_t mode = target->existing ? target->existing->st_mode & 07777 : S_IRUSR | S_IWUSR;

    // Everything sits in the target's folder, so the rename never crosses a file system.
    const std::string folder = folderOf(path);
    const std::string base = baseNameOf(path);
    removeAbandonedTemporaries(sys, folder, base);

    // A file with no name cannot outlive a kill; it needs /proc to be given one afterwards.
    int fd = -1;
    bool unnamed = false;
    if (sys.access("/proc/self/fd", X_OK) == 0) {
        fd = sys.open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        unnamed = fd >= 0;
        if (fd < 0 && !refusesUnnamedFiles(errno))
            return systemError("cannot create a temporary file beside", path, errno);
    }
    std::string temp;  // the new content's name in the folder, once it has one
    if (!unnamed) {
        fd = createNamed(sys, folder, base, temp);
        if (fd < 0)
            return systemError("cannot create a temporary file beside", path, errno);
    }

    auto fail = [&](const std::string &what, int err) {
        Error error = systemError(what, path, err);
        if (fd >= 0)
            sys.close(fd);
        if (!temp.empty())
            sys.unlink(temp.c_str());
        return error;
    };

    // A replaced file keeps its owner and group where we may give them (as root we may): root
    // saving over another user's file must not lock its owner out. Elsewhere the file is ours
    // as the system lets us make it.
    if (target->existing) {
        const struct stat &was = *target->existing;
        if ((was.st_uid != ::geteuid() || was.st_gid != ::getegid()) &&
            sys.fchown(fd, was.st_uid, was.st_gid) != 0 && errno != EPERM)
            return fail("cannot set the owner of", errno);
    }
    // fchmod, not the creation mode, so that the umask cannot narrow a kept mode, and after the
    // owner, whose change may clear bits; before the file has a name, so that no one ever sees
    // the content under the wrong mode or owner.
    if (sys.fchmod(fd, mode) != 0)
        return fail("cannot set the permissions of", errno);
    if (!writeAll(sys, fd, content) || sys.fsync(fd) != 0)
        return fail("cannot write", errno);
    if (unnamed && !linkUnnamed(sys, fd, folder, base, temp))
        return fail("cannot create a temporary file beside", errno);
    const int closed = sys.close(fd);
    fd = -1;
    if (closed != 0)
        return fail("cannot write", errno);
    if (sys.rename(temp.c_str(), path.c_str()) != 0)
        return fail("cannot replace", errno);

    // The rename itself is only durable once the folder is flushed too. A folder we may write
    // but not open for reading cannot be flushed by us, and some file systems refuse to flush
    // folders at all (EINVAL); neither undoes a save that has already taken place.
    const int folderFd = sys.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folderFd >= 0) {
        const bool flushed = sys.fsync(folderFd) == 0 || errno == EINVAL;
        const int err = errno;
        sys.close(folderFd);
        if (!flushed)
            return systemError("saved, but could not flush the folder of", path, err);
    }
    return {};
}

}  // namespace cid
