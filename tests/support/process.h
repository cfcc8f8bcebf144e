#pragma once

// A program started as a child process, its stdout and stderr read through pipes, its end
// waited for with a time limit (a program that does not end in time is killed and reported).

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cid::test {

// How a program ended and what it printed.
struct Finished {
    // The exit status; -1 when the program did not end in time (it has been killed), 128 + N
    // when signal N ended it.
    int status = -1;
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};  // from start to end
};

// One child process and its two output pipes.
class Process {
public:
    // `env` changes the test's environment: a value sets the variable, nullopt removes it.
    // With captureErr false the child's stderr is the test's.
    Process(std::vector<std::string> argv,
            std::map<std::string, std::optional<std::string>> env = {}, bool captureErr = true);
    ~Process();
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    bool started() const { return m_pid > 0; }
    // The next line of stdout (without its newline); empty when none comes in time.
    std::string readLine(std::chrono::milliseconds timeout);
    // Whether stderr shows `text` within the timeout (it stays gathered for wait()).
    bool waitForErr(const std::string &text, std::chrono::milliseconds timeout);
    // Stops reading stdout and waits until the child's main thread sits in a write to its full
    // stdout pipe. False when that does not happen in time or the child ends first. Its stdout
    // is never read again: a reader that went to sleep.
    bool blockOut(std::chrono::milliseconds timeout);
    void signal(int number);
    // Waits for the end, gathering the output that is left.
    Finished wait(std::chrono::milliseconds timeout);

private:
    bool pump(int timeoutMs);

    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outText;
    std::size_t m_outRead = 0;  // how much of m_outText readLine has handed out
    bool m_outStalled = false;  // blockOut: stdout is left unread
    std::string m_errText;
    std::chrono::steady_clock::time_point m_start;
    std::optional<Finished> m_finished;
};

}  // namespace cid::test
