/*
 * Works out why a serial port would not open and puts it into one or two sentences a user can act
 * on. diagnoseOpenFailure maps the errno to a kind through kindOf, looks at the device node again
 * with stat, and lets a node that is not a character device override the errno as NotSerial. It
 * then fills only the field that kind needs: the owning group for Permission, the holders for
 * InUse (found by following every descriptor link under procRoot), strerror for Other.
 * describeOpenFailure reads back only the field of the kind it is given.
 */
#include "link/openfailure.h"

#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/translate.h"

namespace cid {

namespace {

// The empty string is not counted as digits; this keeps only pid folders and descriptor numbers,
// passing over names such as "self" and the dot entries.
bool allDigits(const char *text)
{
    if (*text == '\0')
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// readlink writes no terminating null, so only its n bytes are copied; a failed read gives an
// empty string, which findPortUsers never matches.
std::string linkTarget(const std::string &link)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// With nullptr realpath allocates the result, freed here after copying; when it fails the path
// comes back unchanged so the comparison still has something to match.
std::string canonicalPath(const std::string &path)
{
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// A process that is gone meanwhile leaves the name empty; describeOpenFailure shows such a name as
// "?".
std::string commandName(const std::string &procRoot, const std::string &pid)
{
    std::ifstream in(procRoot + "/" + pid + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// The reentrant lookup uses a local buffer; when it fails, including a buffer too small for the
// entry, or finds no group, the numeric gid is shown instead.
std::string groupName(gid_t gid)
{
    group entry{};
    group *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

// The effective group is checked first, then the supplementary groups; the first getgroups call
// only asks their count, and the second call's own result bounds the search.
bool processHasGroup(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

OpenFailure::Kind kindOf(int err)
{
    switch (err) {
        case EACCES:
        case EPERM:
            return OpenFailure::Kind::Permission;
        case EBUSY:  // an exclusive open elsewhere, or another holder's lock
            return OpenFailure::Kind::InUse;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
        case EIO:  // a node left behind by an adapter that was pulled out
            return OpenFailure::Kind::Missing;
        case ENOTTY:
        case EISDIR:
            return OpenFailure::Kind::NotSerial;
        default:
            return OpenFailure::Kind::Other;
    }
}

}  // namespace

// A descriptor matches when its link target equals the path as given or its canonical form, so a
// port opened by a by-id link still matches one opened by its device name.
std::vector<PortUser> findPortUsers(const std::string &path, const std::string &procRoot)
{
    std::vector<PortUser> users;
    const std::string canonical = canonicalPath(path);
    DIR *processes = ::opendir(procRoot.c_str());
    if (!processes)
        return users;
    while (const dirent *process = ::readdir(processes)) {
        if (!allDigits(process->d_name))
            continue;
        const std::string pid = process->d_name;
        const std::string fdFolder = procRoot + "/" + pid + "/fd";
        DIR *descriptors = ::opendir(fdFolder.c_str());
        if (!descriptors)
            continue;  // gone meanwhile, or not ours to look at
        bool holds = false;
        // The first matching descriptor ends the scan, so each process is listed once however many
        // descriptors it has on the port.
        while (const dirent *fd = ::readdir(descriptors)) {
            if (!allDigits(fd->d_name))
                continue;
            const std::string target = linkTarget(fdFolder + "/" + fd->d_name);
            if (!target.empty() && (target == path || target == canonical)) {
                holds = true;
                break;
            }
        }
        ::closedir(descriptors);
        if (holds)
            users.push_back(
                {static_cast<pid_t>(std::atol(pid.c_str())), commandName(procRoot, pid)});
    }
    ::closedir(processes);
    // Sorted by pid because readdir returns processes in no fixed order.
    std::sort(users.begin(), users.end(),
              [](const PortUser &a, const PortUser &b) { return a.pid < b.pid; });
    return users;
}

OpenFailure diagnoseOpenFailure(const std::string &path, int err, const std::string &procRoot)
{
    OpenFailure failure;
    failure.path = path;
    failure.kind = kindOf(err);
    struct stat node {};
    // When stat fails the kind stays as the errno made it and the Permission group check is
    // skipped.
    const bool exists = ::stat(path.c_str(), &node) == 0;
    // Whatever the open said, a file, a folder or a socket is no serial port.
    if (exists && !S_ISCHR(node.st_mode))
        failure.kind = OpenFailure::Kind::NotSerial;

    switch (failure.kind) {
        case OpenFailure::Kind::Permission:
            // A group that may read and write the device is the usual way in (dialout, uucp);
            // the superuser's group never is, and a group we are in already would not help.
            if (exists && (node.st_mode & S_IRGRP) && (node.st_mode & S_IWGRP) &&
                node.st_gid != 0 && !processHasGroup(node.st_gid)) {
                failure.group = groupName(node.st_gid);
            }
            break;
        case OpenFailure::Kind::InUse:
            failure.users = findPortUsers(path, procRoot);
            break;
        case OpenFailure::Kind::Other:
            // An errno of 0 gives "unknown error" rather than strerror's text for 0.
            failure.systemText = err != 0 ? std::strerror(err) : "unknown error";
            break;
        // These kinds need no field beyond the path.
        case OpenFailure::Kind::Missing:
        case OpenFailure::Kind::NotSerial:
            break;
    }
    return failure;
}

// Without an errno the failure keeps the default kind Other and carries the error's own message as
// its system text.
OpenFailure diagnoseOpenFailure(const std::string &path, const Error &error,
                                const std::string &procRoot)
{
    if (error.sysErrno != 0)
        return diagnoseOpenFailure(path, error.sysErrno, procRoot);
    OpenFailure failure;
    failure.path = path;
    failure.systemText = error.message;
    return failure;
}

std::string describeOpenFailure(const OpenFailure &f)
{
    switch (f.kind) {
        case OpenFailure::Kind::Permission:
            // No group: only the request for read and write access remains.
            if (f.group.empty())
                return fillArguments(translate("cid::PortTrouble",
                                               "Permission denied: %1 is closed to you. Ask the "
                                               "administrator for read and write access."),
                                     {f.path});
            return fillArguments(translate("cid::PortTrouble",
                                           "Permission denied: %1 belongs to the group %2. Add "
                                           "yourself with sudo usermod -aG %2 $USER, then log in "
                                           "again."),
                                 {f.path, f.group});
        case OpenFailure::Kind::InUse: {
            if (f.users.empty())
                return fillArguments(translate("cid::PortTrouble",
                                               "%1 is in use by another program, which cannot be "
                                               "told (it may run as another user). Close it and "
                                               "try again."),
                                     {f.path});
            // Holders are joined as "name (pid N)" with ", " between them, in the pid order
            // findPortUsers gives.
            std::string users;
            for (const PortUser &u : f.users) {
                if (!users.empty())
                    users += ", ";
                users += fillArguments(translate("cid::PortTrouble", "%1 (pid %2)"),
                                       {u.name.empty() ? "?" : u.name, std::to_string(u.pid)});
            }
            return fillArguments(translate("cid::PortTrouble",
                                           "%1 is in use by %2. Close that program and try "
                                           "again."),
                                 {f.path, users});
        }
        case OpenFailure::Kind::Missing:
            return fillArguments(translate("cid::PortTrouble",
                                           "%1 is not there: the adapter is unplugged or the "
                                           "name is wrong. Plug it in and choose the port again."),
                                 {f.path});
        case OpenFailure::Kind::NotSerial:
            return fillArguments(translate("cid::PortTrouble",
                                           "%1 is not a serial port. Choose the port of the "
                                           "adapter."),
                                 {f.path});
        case OpenFailure::Kind::Other:
            break;
    }
    // Other ends here, with the system's words after the path.
    return fillArguments(translate("cid::PortTrouble", "Cannot open %1: %2"),
                         {f.path, f.systemText});
}

}  // namespace cid
