#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cid {

namespace {

std::string describe(const std::string &what, const std::string &path, int err)
{
    return what + " " + path + ": " + std::strerror(err);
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

bool writeAll(int fd, BytesView bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool readFile(const std::string &path, Bytes &content, std::string &error, bool *missing)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (missing)
        *missing = fd < 0 && errno == ENOENT;
    if (fd < 0) {
        error = describe("cannot open", path, errno);
        return false;
    }
    Bytes bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = describe("cannot read", path, errno);
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    content = std::move(bytes);
    return true;
}

bool writeFileAtomically(const std::string &path, BytesView content, std::string &error)
{
    // A profile holds the device password and the SIM PIN: a new one is for its owner's eyes
    // only, while a file the user has already shared keeps the mode they gave it.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;

    // The temporary file sits in the same folder, so the rename never crosses a file system; its
    // leading dot keeps it out of the file dialogs while it exists. mkostemp creates it with
    // O_EXCL and mode 0600.
    const std::string folder = folderOf(path);
    std::string temp = folder + "/." + baseNameOf(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = describe("cannot create a temporary file beside", path, errno);
        return false;
    }

    auto fail = [&](const std::string &what, int err) {
        error = describe(what, path, err);
        ::unlink(temp.c_str());
        return false;
    };

    // fchmod, not the creation mode, so that the umask cannot narrow a kept mode.
    if (::fchmod(fd, mode) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("cannot set the permissions of", err);
    }
    if (!writeAll(fd, content) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("cannot write", err);
    }
    if (::close(fd) != 0)
        return fail("cannot write", errno);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return fail("cannot replace", errno);

    // The rename itself is only durable once the folder is flushed too. A folder we may write
    // but not open for reading cannot be flushed by us, and some file systems refuse to flush
    // folders at all (EINVAL); neither undoes a save that has already taken place.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        const bool flushed = ::fsync(folderFd) == 0 || errno == EINVAL;
        const int err = errno;
        ::close(folderFd);
        if (!flushed) {
            error = describe("saved, but could not flush the folder of", path, err);
            return false;
        }
    }
    return true;
}

}  // namespace cid
