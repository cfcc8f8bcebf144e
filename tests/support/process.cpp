/*
 * Spawns a child with posix_spawn and a computed environment, reads its stdout and optionally its
 * stderr through pipes, and watches for its end through a pidfd. pump is the one place that polls
 * and reads; readLine, waitForErr, blockOut and wait each loop over it against a steady-clock
 * deadline. wait reaps the child once and caches the result. A child that was never waited for is
 * killed with SIGKILL and reaped in the destructor.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

extern char **environ;

namespace cid::test {

Process::Process(std::vector<std::string> argv,
                 std::map<std::string, std::optional<std::string>> env, bool captureErr)
{
    std::vector<std::string> environment;
    // Inherited entries whose name appears in the map are dropped, so a name mapped to no value
    // removes the variable and one mapped to a value replaces it.
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!env.contains(entry.substr(0, entry.find('='))))
            environment.push_back(entry);
    }
    for (const auto &[name, value] : env) {
        if (value)
            environment.push_back(name + "=" + *value);
    }

    int out[2] = {-1, -1}, err[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of the child except as the copies dup2 puts on fds 1 and
    // 2, which lose the flag.
    if (::pipe2(out, O_CLOEXEC) != 0 || (captureErr && ::pipe2(err, O_CLOEXEC) != 0))
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (captureErr)
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<char *> args, envp;
    // The char pointers borrow the strings' storage, so argv and environment must stay unchanged
    // until posix_spawn returns.
    for (auto &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (auto &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    m_start = std::chrono::steady_clock::now();
    // posix_spawn does not search PATH, so args[0] must be a path to the program.
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    m_out = out[0];
    if (captureErr) {
        ::close(err[1]);
        m_err = err[0];
    }
    if (m_pid > 0)
        m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
}

Process::~Process()
{
    if (m_pid > 0 && !m_finished) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_pidfd, m_out, m_err}) {
        if (fd >= 0)
            ::close(fd);
    }
}

// Reads what the pipes hold, waiting up to timeoutMs for something to happen. Returns true
// once the child has ended.
bool Process::pump(int timeoutMs)
{
    // poll ignores an entry with a negative fd, which is how a stalled stdout or a closed pipe is
    // left out.
    pollfd fds[3] = {
        {m_outStalled ? -1 : m_out, POLLIN, 0}, {m_err, POLLIN, 0}, {m_pidfd, POLLIN, 0}};
    // A timeout or an error returns before any read.
    if (::poll(fds, 3, timeoutMs) <= 0)
        return false;
    const auto drain = [](int &fd, std::string &into) {
        char buffer[4096];
        // One read of at most 4096 bytes per call; callers loop for more.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            ::close(fd);
            fd = -1;
        }
    };
    if (fds[0].revents & (POLLIN | POLLHUP))
        drain(m_out, m_outText);
    if (fds[1].revents & (POLLIN | POLLHUP))
        drain(m_err, m_errText);
    return fds[2].revents & POLLIN;
}

std::string Process::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // m_outRead marks how far lines were handed out; the text itself is kept.
        const std::size_t end = m_outText.find('\n', m_outRead);
        if (end != std::string::npos) {
            std::string line = m_outText.substr(m_outRead, end - m_outRead);
            m_outRead = end + 1;
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A closed stdout with no newline left gives an empty string, just as a timeout does.
        if (left.count() <= 0 || m_out < 0)
            return {};
        pump(static_cast<int>(left.count()));
    }
}

bool Process::waitForErr(const std::string &text, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (m_errText.find(text) != std::string::npos)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_err < 0)
            return false;
        pump(static_cast<int>(left.count()));
    }
}

bool Process::blockOut(std::chrono::milliseconds timeout)
{
    // Set first, so pump stops reading stdout and the child's writes fill the pipe.
    m_outStalled = true;
    // The smallest pipe the system makes fills soonest.
    if (m_out >= 0)
        ::fcntl(m_out, F_SETPIPE_SZ, 4096);
    // What the main thread waits in, as the kernel shows it: the call's number and its
    // arguments, "running" while it runs.
    const std::string blocked = std::to_string(SYS_write) + " 0x1 ";
    // The first field of this file is the number of the call the task waits in and the next is its
    // first argument, so the prefix matches a write to fd 1.
    const std::string where = "/proc/" + std::to_string(m_pid) + "/syscall";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::ifstream in(where);
        std::string now;
        std::getline(in, now);
        if (now.starts_with(blocked))
            return true;
        if (m_pid <= 0 || std::chrono::steady_clock::now() >= deadline)
            return false;
        // Looks again at least every 10 ms; the child ending or writing to stderr wakes it
        // sooner.
        if (pump(10))
            return false;
    }
}

void Process::signal(int number)
{
    // Once wait has finished, the pid may already belong to another process, so nothing is sent.
    if (m_pid > 0 && !m_finished)
        ::kill(m_pid, number);
}

Finished Process::wait(std::chrono::milliseconds timeout)
{
    // Later calls return the cached result without waiting again.
    if (m_finished)
        return *m_finished;
    Finished result;
    if (m_pid <= 0)
        return result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // pump returns true once the pidfd reports that the child ended.
        ended = pump(static_cast<int>(left.count()));
    }
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_start);
    // On timeout the child is killed and reaped, and status keeps its default.
    if (!ended)
        ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // What the child wrote before it ended may still be in the pipes; a stdout that blockOut
    // put to sleep stays unread.
    if (m_outStalled && m_out >= 0) {
        ::close(m_out);
        m_out = -1;
    }
    // Each round waits up to one second; the loop stops once both pipes are closed or a round
    // brings nothing.
    while (m_out >= 0 || m_err >= 0) {
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        if (::poll(fds, 2, 1000) <= 0)
            break;
        pump(0);
    }
    // A death by signal is reported as a shell does it: SIGKILL gives 128 + 9 = 137.
    if (ended)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Leaves out the lines readLine already handed out.
    result.out = m_outText.substr(m_outRead);
    result.err = m_errText;
    m_finished = result;
    return result;
}

}  // namespace cid::test
