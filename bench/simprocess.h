#pragma once

// A cidsim unit for the benchmarks that drive the programs: 20 ms device latency, paced at
// 115 200 bit/s, gone when the benchmark ends. CIDSIM_PATH comes from the build.

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace cid::bench {

struct Sim {
    pid_t pid = -1;
    std::string port;
};

// Starts cidsim with `extra` after the common options and reads the port it prints first.
inline Sim startSim(std::vector<const char *> extra = {})
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    Sim sim;
    sim.pid = fork();
    if (sim.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<const char *> args{CIDSIM_PATH, "--latency", "20", "--exit-with-parent"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(nullptr);
        execv(CIDSIM_PATH, const_cast<char *const *>(args.data()));
        _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        sim.port.push_back(c);
    close(out[0]);
    return sim;
}

}  // namespace cid::bench
