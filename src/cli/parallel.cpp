#include "cli/parallel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/codec.h"
#include "cli/devicecommands.h"
#include "cli/exitstatus.h"
#include "cli/format.h"
#include "cli/inputs.h"
#include "cli/ports.h"
#include "cli/report.h"
#include "cli/statusboard.h"
#include "link/portlist.h"
#include "profile/accounts.h"
#include "profile/profile.h"

namespace cid::cli {

bool isParallelWrite(const Options &options)
{
    return options.command == Command::Write &&
           (options.ports.size() > 1 || options.allPorts || options.accounts);
}

namespace {

// One unit's run, as the worker and the main thread share it.
struct Unit {
    std::string port;
    // From here on guarded by Board::mutex.
    std::string text;  // what the unit is doing
    std::string note;  // shown beside it: an account number kept
    bool finished = false;
    int status = kExitDone;
    RunReport report;  // imei, result, message as --json has them
    double seconds = 0;
    std::string out;
    std::string err;
    UnitSeams *seams = nullptr;  // while the worker has them
};

struct Shared {
    std::mutex mutex;  // guards every unit's fields after `port`, and `stopping`
    std::vector<Unit> units;
    bool stopping = false;
};

std::string resultOf(const Unit &unit)
{
    std::string result;
    if (unit.status == kExitDone)
        result = "done";
    else if (unit.report.result == "interrupted")
        result = "interrupted (exit " + std::to_string(unit.status) + ")";
    else
        result = "failed (exit " + std::to_string(unit.status) + ")";
    if (!unit.note.empty())
        result += "; " + unit.note;
    return result;
}

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

int runParallelWrite(const Options &o, Host &host)
{
    const auto say = [&](const std::string &text) {
        host.err << "cidctl: " << text << '\n' << std::flush;
    };

    // Everything that can be refused is, before a single port is opened.
    Bytes content;
    std::optional<std::string> account;
    if (auto refused = checkWriteInputs(host, o, content, account))
        return *refused;
    profile::AccountsTable accounts;
    if (o.accounts) {
        const Expected<Bytes> csv = readInput(host, *o.accounts);
        if (!csv) {
            // The message names the file and what failed.
            say(csv.error().message);
            return csv.error().kind == ErrorKind::Invalid ? kExitRefused : kExitFailed;
        }
        Expected<profile::AccountsTable> read = profile::readAccountsCsv(*csv);
        if (!read) {
            say(inputName(*o.accounts) + " refused: " + read.error().message +
                "; nothing was sent");
            return kExitRefused;
        }
        accounts = std::move(*read);
    }

    std::vector<std::string> ports;
    for (const std::string &named : o.ports)
        ports.push_back(portArgument(named));
    if (o.allPorts) {
        // A port handed in under another name of a listed adapter is written once.
        std::vector<std::string> devices;
        ports.clear();
        for (const SerialPort &port : adapterPortsOf(host)) {
            const std::string device = deviceOf(port.path);
            if (std::find(devices.begin(), devices.end(), device) == devices.end()) {
                devices.push_back(device);
                ports.push_back(port.path);
            }
        }
    } else if (ports.empty()) {
        std::string error;
        const auto port = choosePort(o, host, error);
        if (!port) {
            say(error);
            return kExitUsage;
        }
        ports.push_back(*port);
    }
    if (ports.empty()) {
        say("--all-ports found no USB or ACM adapter (CIDCONF_PORTS adds ports to the list)");
        return kExitUsage;
    }
    // Before opening: the second open of one device would find it held by ourselves.
    if (const std::string twice = samePortNamedTwice(ports); !twice.empty()) {
        say(twice);
        return kExitUsage;
    }
    if (!host.makeSeams) {
        say("this program cannot write several units at once");
        return kExitFailed;
    }

    Shared shared;
    for (const std::string &port : ports)
        shared.units.push_back(
            Unit{port, "starting", {}, false, kExitDone, RunReport{}, 0, {}, {}, nullptr});
    const auto update = [&](std::size_t i, const std::function<void(Unit &)> &change) {
        {
            std::lock_guard lock(shared.mutex);
            change(shared.units[i]);
        }
        // Only wakes the main thread, which looks at every unit then.
        host.post.post([] {});
    };

    const auto work = [&](std::size_t i) {
        const auto started = std::chrono::steady_clock::now();
        const std::string &port = shared.units[i].port;
        std::unique_ptr<UnitSeams> seams = host.makeSeams();
        {
            std::lock_guard lock(shared.mutex);
            shared.units[i].seams = seams.get();
            if (shared.stopping)
                seams->interrupt();
        }
        std::ostringstream out;
        std::ostringstream err;
        UnitWrite written;
        {
            Host unitHost(seams->pump(), seams->post(), seams->timer(), out, err);
            unitHost.limits = host.limits;
            unitHost.showProgress = false;
            unitHost.onPhase = [&](const std::string &text) {
                update(i, [&](Unit &u) { u.text = text; });
            };
            const AccountFor accountFor = [&](const std::string &unitImei,
                                              const std::string &unitPort) {
                if (!o.accounts)
                    return account;
                std::optional<std::string> found = accounts.accountFor(unitImei, unitPort);
                if (!found) {
                    update(i, [&](Unit &u) {
                        u.note = "account number kept: not in " + inputName(*o.accounts);
                    });
                }
                return found;
            };
            written = writeUnit(unitHost, o, port, content, accountFor);
        }
        {
            std::lock_guard lock(shared.mutex);
            shared.units[i].seams = nullptr;
        }
        seams.reset();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        update(i, [&](Unit &u) {
            u.finished = true;
            u.status = written.status;
            u.report = std::move(written.report);
            u.seconds = took.count();
            u.out = out.str();
            u.err = err.str();
            u.text =
                written.status == kExitDone
                    ? "done"
                    : "failed: " + (written.reason.empty() ? std::string("see its messages below")
                                                           : written.reason);
        });
    };

    StatusBoard board(host.err, host.errIsTerminal, ports, host.errColumns);
    std::vector<std::thread> workers;
    workers.reserve(shared.units.size());
    for (std::size_t i = 0; i < shared.units.size(); ++i)
        workers.emplace_back(work, i);

    const auto refresh = [&] {
        bool all = true;
        {
            std::lock_guard lock(shared.mutex);
            for (std::size_t i = 0; i < shared.units.size(); ++i) {
                const Unit &u = shared.units[i];
                board.set(i, u.note.empty() || u.finished ? u.text : u.text + " (" + u.note + ")");
                all = all && u.finished;
            }
        }
        if (!o.quiet)
            board.draw();
        return all;
    };
    if (!host.pump.runUntil(refresh, EventPump::kForever)) {
        // Stopped by the user: every unit stops its wait, closes its port and says so.
        std::lock_guard lock(shared.mutex);
        shared.stopping = true;
        for (Unit &u : shared.units) {
            if (u.seams)
                u.seams->interrupt();
        }
    }
    for (std::thread &worker : workers)
        worker.join();
    refresh();

    // A script gets a report per unit, a line each; a person the table: port, IMEI, result,
    // time.
    if (o.json) {
        for (const Unit &u : shared.units)
            host.out << reportJson(u.report) << '\n';
    }
    // A unit's IMEI is its own text: escaped for a terminal.
    const auto shown = [&](const std::string &text) {
        return host.outIsTerminal ? terminalSafe(text) : text;
    };
    std::vector<std::vector<std::string>> rows = {{"port", "imei", "result", "time (s)"}};
    for (const Unit &u : shared.units) {
        rows.push_back({u.port, u.report.imei.empty() ? "-" : shown(u.report.imei), resultOf(u),
                        seconds(u.seconds)});
    }
    if (o.json)
        rows.clear();
    std::vector<std::size_t> widths(4, 0);
    for (const auto &row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::string cell = row[c];
            if (c + 1 < row.size())
                cell.resize(widths[c] + 2, ' ');
            line += cell;
        }
        host.out << line << '\n';
    }
    host.out.flush();

    int status = kExitDone;
    for (const Unit &u : shared.units) {
        if (u.status == kExitDone)
            continue;
        if (status == kExitDone)
            status = u.status;
        if (o.quiet)
            continue;
        // What the unit said quotes the device: escaped for a terminal, as a single run does.
        const std::string said = u.err + u.out;
        host.err << "cidctl: " << u.port << ": " << resultOf(u) << ":\n"
                 << (host.errIsTerminal ? terminalSafe(said) : said);
    }
    host.err.flush();
    return status;
}

}  // namespace cid::cli
