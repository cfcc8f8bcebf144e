#pragma once

// Running part of a test in a forked child, for what may not happen in the test process: giving
// up root, a mount namespace of its own, a system call filter.

#include <functional>
#include <string>
#include <vector>

namespace cid::test {

// What a child reports back: the lines its body returned, and whether it got as far as exiting
// normally (a crash or a signal loses the report).
struct ChildReport {
    bool exitedCleanly = false;
    int status = 0;
    std::vector<std::string> lines;
};

// Runs `body` in a forked child and waits for it. The child never returns into the framework.
ChildReport runInChild(const std::function<std::vector<std::string>()> &body);

// The lines as "[one] [two] ", for failure messages.
std::string joined(const std::vector<std::string> &lines);

}  // namespace cid::test
