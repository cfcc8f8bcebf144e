#include "cli/parallel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <map>
#include <mutex>
#include <set>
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
    const bool several = options.ports.size() > 1 || options.allPorts;
    switch (options.command) {
        case Command::Write:
            return several || options.accounts;
        case Command::Info:
        case Command::Read:
        case Command::Diff:
        case Command::SmsImport:
            return several;
        default:
            return false;
    }
}

namespace {

// One unit's run, as the worker and the main thread share it.
struct Unit {
    std::string port;
    // From here on guarded by Board::mutex.
    std::string text;  // what the unit is doing
    std::string note;  // shown beside it: an account number kept
    std::string reason;  // why it failed, in a line; empty when it said nothing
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

// `withReason`: a failure says why too, for a table that stands alone (-q prints no messages).
std::string resultOf(const Unit &unit, bool withReason = false)
{
    std::string result;
    if (unit.status == kExitDone)
        result = "done";
    else if (unit.status == kExitDifferent)
        result = "differs (exit " + std::to_string(unit.status) + ")";
    else if (unit.report.result == "interrupted")
        result = "interrupted (exit " + std::to_string(unit.status) + ")";
    else
        result = "failed (exit " + std::to_string(unit.status) + ")";
    if (withReason && unit.status != kExitDone && !unit.reason.empty())
        result += ": " + unit.reason;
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
    if (o.command == Command::Write) {
        if (auto refused = checkWriteInputs(host, o, content, account))
            return *refused;
    }
    if (o.command == Command::Read) {
        std::error_code error;
        const std::string folder = o.output.value_or(".");
        if (!std::filesystem::is_directory(folder, error)) {
            say("-o " + folder + ": a read of several units needs a folder for their profiles");
            return kExitUsage;
        }
    }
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
    // The rows of --accounts that gave a unit its number, under shared.mutex.
    std::set<std::string> matchedImeis, matchedPorts;
    for (const std::string &port : ports)
        shared.units.push_back(
            Unit{port, "starting", {}, {}, false, kExitDone, RunReport{}, 0, {}, {}, nullptr});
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
            unitHost.journalPath = host.journalPath;
            unitHost.journalFromEnvironment = host.journalFromEnvironment;
            unitHost.showProgress = false;
            unitHost.onPhase = [&](const std::string &text) {
                update(i, [&](Unit &u) { u.text = text; });
            };
            const AccountFor accountFor =
                [&](const std::string &unitImei,
                    const std::string &unitPort) -> Expected<std::optional<std::string>> {
                if (!o.accounts)
                    return account;
                std::optional<std::string> found = accounts.accountFor(unitImei, unitPort);
                if (found) {
                    std::lock_guard lock(shared.mutex);
                    (accounts.byImei.count(unitImei) ? matchedImeis : matchedPorts)
                        .insert(accounts.byImei.count(unitImei) ? unitImei : unitPort);
                    return found;
                }
                if (!o.keepUnlistedAccount)
                    return makeError(ErrorKind::Invalid, "IMEI " + unitImei + " on " + unitPort +
                                                             " is not in " + inputName(*o.accounts));
                update(i, [&](Unit &u) {
                    u.note = "account number kept: not in " + inputName(*o.accounts);
                });
                return found;
            };
            written = runUnit(unitHost, o, port, content, accountFor);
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
            u.reason = written.reason;
            u.text =
                written.status == kExitDone ? "done"
                : written.status == kExitDifferent
                    ? "differs"
                    : "failed: " + (written.reason.empty() ? std::string("see its messages below")
                                                           : written.reason);
        });
    };

    StatusBoard board(host.err, host.errIsTerminal, ports, host.errColumns, host.errRows);
    std::vector<std::thread> workers;
    workers.reserve(shared.units.size());
    for (std::size_t i = 0; i < shared.units.size(); ++i)
        workers.emplace_back(work, i);

    // A script gets each unit's report the moment the unit is through, a line each.
    std::vector<bool> reported(shared.units.size(), false);
    const auto refresh = [&] {
        bool all = true;
        std::string reports;
        {
            std::lock_guard lock(shared.mutex);
            for (std::size_t i = 0; i < shared.units.size(); ++i) {
                const Unit &u = shared.units[i];
                board.set(i, u.note.empty() || u.finished ? u.text : u.text + " (" + u.note + ")");
                all = all && u.finished;
                if (o.json && u.finished && !reported[i]) {
                    reports += reportJson(u.report) + '\n';
                    reported[i] = true;
                }
            }
        }
        if (!reports.empty())
            host.out << reports << std::flush;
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

    // What info and diff say of each unit is their point: each unit's, headed by its port.
    if (!o.json && (o.command == Command::Info || o.command == Command::Diff)) {
        for (const Unit &u : shared.units) {
            if (u.out.empty())
                continue;
            host.out << "== " << u.port << " ==\n"
                     << (host.outIsTerminal ? terminalSafe(u.out) : u.out);
        }
    }
    // A person gets the table: port, IMEI, result, time.
    // A unit's IMEI is its own text: escaped for a terminal.
    const auto shown = [&](const std::string &text) {
        return host.outIsTerminal ? terminalSafe(text) : text;
    };
    std::vector<std::vector<std::string>> rows = {{"port", "imei", "result", "time (s)"}};
    for (const Unit &u : shared.units) {
        rows.push_back({u.port, u.report.imei.empty() ? "-" : shown(u.report.imei), resultOf(u, o.quiet),
                        seconds(u.seconds)});
    }
    if (!o.json)
        host.out << alignedTable(rows);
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
        // info's and diff's own output stood above the table already.
        const bool printed = !o.json && (o.command == Command::Info || o.command == Command::Diff);
        const std::string said = u.err + (printed ? std::string() : u.out);
        host.err << "cidctl: " << u.port << ": " << resultOf(u) << ":\n"
                 << (host.errIsTerminal ? terminalSafe(said) : said);
    }
    // A row that matched no unit is a unit that was not there, or a typo: named by its line.
    if (o.accounts) {
        std::map<int, std::string> unmatched;
        for (const auto &[imei, line] : accounts.imeiLines) {
            if (!matchedImeis.count(imei))
                unmatched.emplace(line, "IMEI " + imei);
        }
        for (const auto &[port, line] : accounts.portLines) {
            if (!matchedPorts.count(port))
                unmatched.emplace(line, "port " + port);
        }
        if (!unmatched.empty()) {
            std::string list;
            for (const auto &[line, what] : unmatched)
                list += (list.empty() ? "" : ", ") +
                        ("line " + std::to_string(line) + " (" + what + ")");
            say(inputName(*o.accounts) +
                ": rows that matched no unit: " + (host.errIsTerminal ? terminalSafe(list) : list));
        }
    }
    host.err.flush();
    return status;
}

}  // namespace cid::cli
