/*
 * Forks a child that runs body and pipes its lines back, one per '\n', then reaps the child and
 * reports its lines and exit status. The child exits with 2 if body throws and 3 if writing to the
 * pipe fails. The parent reads the pipe until EOF before waiting, so a child blocked on a full
 * pipe can still finish.
 */
#include "support/child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/pty.h"

namespace cid::test {

ChildReport runInChild(const std::function<std::vector<std::string>()> &body)
{
    int fds[2];
    // With O_CLOEXEC the pipe ends are not inherited by any program the child might exec.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        int code = 0;
        try {
            std::string text;
            for (const std::string &line : body())
                text += line + '\n';
            if (!writeAll(fds[1], text))
                code = 3;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    ChildReport report;
    while (::waitpid(pid, &report.status, 0) < 0 && errno == EINTR) {
    }
    report.exitedCleanly = WIFEXITED(report.status) && WEXITSTATUS(report.status) == 0;
    // Each '\n'-terminated piece becomes one line without its newline; empty text yields no lines.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        report.lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return report;
}

// The brackets make empty lines and trailing spaces visible in failure output.
std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &line : lines)
        out += "[" + line + "] ";
    return out;
}

}  // namespace cid::test
