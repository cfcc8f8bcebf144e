// `cidctl write --verify` to many units at once against one unit alone: the same profile
// (settings and a full SMS table) written and read back by the cidctl program to 1 and to N
// cidsim units at line rate, each adding its row to the journal, each time measured from the
// program's start to its end. The units spend nearly all the time waiting for the line, so N of
// them should take hardly longer than one.
//
// usage: bench_parallel [--units N] [--rounds N]   (default 16 units, 3 rounds; medians)

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simprocess.h"
#include "table.h"

using Clock = std::chrono::steady_clock;

namespace {

using cid::bench::Sim;
using cid::bench::startSim;

// Runs cidctl with the arguments, its output thrown away; the exit status and the seconds taken.
std::pair<int, double> cidctl(const std::vector<std::string> &arguments)
{
    std::vector<const char *> argv{CIDCTL_PATH};
    for (const std::string &a : arguments)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        ::unsetenv("CIDCTL_PORT");
        execv(CIDCTL_PATH, const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, seconds};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    int units = 16;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--units")
            units = std::max(1, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }

    std::vector<Sim> sims;
    for (int i = 0; i < units; ++i) {
        sims.push_back(startSim());
        if (sims.back().port.empty()) {
            std::fprintf(stderr, "cidsim did not start\n");
            return 1;
        }
    }

    // The profile: what the first unit holds after its table has been filled in by an import.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("cidconf-bench-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(folder);
    const std::string csv = folder + "/table.csv";
    {
        std::ofstream table(csv);
        table << "entry,partition,zone,text\r\n";
        for (int n = 0; n < 64; ++n)
            table << n << ",01,0" << 10 + n << ",Zone " << n << " alarm front door\r\n";
    }
    // Every run from here on keeps its rows in a journal of the bench's own.
    const std::string journal = folder + "/journal.sqlite3";
    ::setenv("CIDCONF_JOURNAL", journal.c_str(), 1);
    const std::string profile = folder + "/profile.xml";
    if (cidctl({"-q", "-p", sims[0].port, "sms", "import", csv}).first != 0 ||
        cidctl({"-q", "-p", sims[0].port, "read", "-o", profile}).first != 0) {
        std::fprintf(stderr, "could not make the profile\n");
        return 1;
    }

    std::vector<std::string> all;
    for (const Sim &sim : sims)
        all.insert(all.end(), {"-p", sim.port});
    all.insert(all.end(), {"-q", "write", profile, "--verify"});

    std::vector<double> alone, together;
    for (int round = 0; round < rounds; ++round) {
        const auto [singleStatus, single] = cidctl({"-q", "-p", sims[0].port, "write", profile, "--verify"});
        const auto [allStatus, many] = cidctl(all);
        if (singleStatus != 0 || allStatus != 0) {
            std::fprintf(stderr, "a write failed: exit %d alone, %d together\n", singleStatus,
                         allStatus);
            return 1;
        }
        alone.push_back(single);
        together.push_back(many);
        std::printf("round %d  one unit %.2f s  %d units %.2f s  ratio %.3f\n", round + 1, single,
                    units, many, many / single);
    }
    const double one = median(alone);
    const double many = median(together);
    const double ratio = many / one;
    std::printf("median   one unit %.2f s  %d units %.2f s  ratio %.3f\n", one, units, many, ratio);
    cid::bench::row(
        cid::bench::format("write --verify to %d units at once, journal on, vs one alone (median "
                           "of %d)",
                           units, rounds),
        cid::bench::format("%.1f s vs %.1f s = %.2f", many, one, ratio), "<= 1.25", ratio <= 1.25);

    // Every run's row made it: the import, the read, and a write per unit and round.
    int rows = -1;  // the CSV's header is no row
    if (FILE *listing = ::popen((std::string(CIDCTL_PATH) + " journal --csv").c_str(), "r")) {
        for (int c; (c = std::fgetc(listing)) != EOF;)
            rows += c == '\n';
        ::pclose(listing);
    }
    const int expected = 2 + rounds * (1 + units);
    std::printf("journal: %d rows, %d expected\n", rows, expected);
    cid::bench::row("journal rows of those runs", cid::bench::format("%d", rows),
                    cid::bench::format("%d", expected), rows == expected);

    for (const Sim &sim : sims) {
        kill(sim.pid, SIGTERM);
        waitpid(sim.pid, nullptr, 0);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
