#pragma once

// What the benchmarks of the real window share: the process's resident memory, and a message
// box that answers at once so a run never stops for one.

#include <fstream>
#include <string>

#include "base/seams.h"

namespace cid::bench {

inline double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

class QuietBox : public MessageBox {
public:
    void show(const std::string &) override {}
    bool confirm(const std::string &) override { return false; }
};

}  // namespace cid::bench
