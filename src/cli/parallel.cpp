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
#include "cli/cidctl.h"
#include "cli/format.h"
#include "profile/smscsv.h"
#include "link/portlist.h"
#include "profile/profile.h"

namespace cid::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// The line of the first byte that is not UTF-8 (1 when all are, which nobody asks).
int lineOfBadUtf8(std::string_view text)
{
    int line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n')
            continue;
        const std::string_view one = text.substr(start, i - start);
        if (Codec::toUtf8(Codec::fromUtf8(one)) != one)
            return line;
        ++line;
        start = i + 1;
    }
    return 1;
}

}  // namespace

std::optional<std::string> AccountsTable::accountFor(const std::string &imei,
                                                     const std::string &port) const
{
    if (const auto found = byImei.find(imei); !imei.empty() && found != byImei.end())
        return found->second;
    if (const auto found = byPort.find(port); found != byPort.end())
        return found->second;
    return std::nullopt;
}

AccountsTable readAccountsCsv(std::string_view content)
{
    AccountsTable table;
    const auto refuse = [&](int line, std::string why) {
        table.line = line;
        table.error = std::move(why);
        table.byImei.clear();
        table.byPort.clear();
        return table;
    };
    if (content.starts_with(kByteOrderMark))
        content.remove_prefix(kByteOrderMark.size());
    if (Codec::toUtf8(Codec::fromUtf8(content)) != content)
        return refuse(lineOfBadUtf8(content), "not UTF-8 text");
    const profile::CsvParsed parsed = profile::parseCsv(content);
    if (!parsed.error.empty())
        return refuse(parsed.errorLine, parsed.error);

    const auto isBlank = [](const profile::CsvRecord &record) {
        return std::all_of(record.fields.begin(), record.fields.end(),
                           [](const std::string &f) { return trimmed(f).empty(); });
    };
    auto record = parsed.records.begin();
    while (record != parsed.records.end() && isBlank(*record))
        ++record;
    if (record == parsed.records.end())
        return refuse(0, "no header row (account, and imei or port)");

    // The header: where each column is.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t accountColumn = kNone, imeiColumn = kNone, portColumn = kNone;
    const int headerLine = record->line;
    for (std::size_t i = 0; i < record->fields.size(); ++i) {
        const std::string name = trimmed(record->fields[i]);
        std::size_t *column = name == "account" ? &accountColumn
                              : name == "imei"  ? &imeiColumn
                              : name == "port"  ? &portColumn
                                                : nullptr;
        if (!column)
            return refuse(headerLine, "unknown column '" + name +
                                          "'; the columns are account, and imei or port");
        if (*column != kNone)
            return refuse(headerLine, "column '" + name + "' appears twice");
        *column = i;
    }
    if (accountColumn == kNone)
        return refuse(headerLine, "no account column");
    if (imeiColumn == kNone && portColumn == kNone)
        return refuse(headerLine, "no imei or port column");

    std::map<std::string, int> imeiLines, portLines;  // where each unit was listed
    const std::size_t columns = record->fields.size();
    for (++record; record != parsed.records.end(); ++record) {
        if (isBlank(*record))
            continue;
        const int line = record->line;
        if (record->fields.size() != columns) {
            return refuse(line, std::to_string(record->fields.size()) +
                                    " fields where the header has " + std::to_string(columns));
        }
        const auto field = [&](std::size_t column) {
            return column == kNone ? std::string() : trimmed(record->fields[column]);
        };
        const std::string accountField = field(accountColumn);
        const std::optional<std::string> account = accountText(accountField);
        if (!account) {
            return refuse(line, "account '" + accountField +
                                    "' refused: an account number is 1 to 4 of 0-9 and B-F");
        }
        const std::string imei = field(imeiColumn);
        const std::string port = field(portColumn);
        if (imei.empty() == port.empty()) {
            return refuse(line, imei.empty() ? "neither an IMEI nor a port is given"
                                             : "both an IMEI and a port are given; give one");
        }
        auto &lines = imei.empty() ? portLines : imeiLines;
        auto &target = imei.empty() ? table.byPort : table.byImei;
        const std::string &key = imei.empty() ? port : imei;
        if (const auto before = lines.find(key); before != lines.end()) {
            return refuse(line, std::string(imei.empty() ? "port " : "IMEI ") + key +
                                    " is listed twice (first on line " +
                                    std::to_string(before->second) + ")");
        }
        lines.emplace(key, line);
        target.emplace(key, *account);
    }
    table.ok = true;
    return table;
}

bool isParallelWrite(const Options &options)
{
    return options.command == Command::Write &&
           (options.ports.size() > 1 || options.allPorts || options.accounts);
}

// ---- the status lines

StatusBoard::StatusBoard(std::ostream &err, bool terminal, std::vector<std::string> ports,
                         std::size_t columns)
    : m_err(err),
      m_terminal(terminal),
      m_ports(std::move(ports)),
      m_texts(m_ports.size()),
      m_drawn(m_ports.size()),
      m_columns(columns)
{
    for (const std::string &port : m_ports)
        m_portWidth = std::max(m_portWidth, port.size());
}

void StatusBoard::set(std::size_t unit, const std::string &text)
{
    if (unit < m_texts.size())
        m_texts[unit] = text;
}

std::string_view StatusBoard::phaseOf(std::string_view text)
{
    // " 12/64" at the end: a step of a transfer.
    const std::size_t blank = text.rfind(' ');
    if (blank == std::string_view::npos)
        return text;
    const std::string_view count = text.substr(blank + 1);
    const std::size_t slash = count.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == count.size())
        return text;
    const auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(count.substr(0, slash)) || !digits(count.substr(slash + 1)))
        return text;
    return text.substr(0, blank);
}

void StatusBoard::draw()
{
    const auto line = [&](std::size_t i) {
        std::string padded = m_ports[i];
        padded.resize(m_portWidth, ' ');
        return padded + "  " + m_texts[i];
    };
    if (!m_terminal) {
        for (std::size_t i = 0; i < m_texts.size(); ++i) {
            if (m_texts[i].empty() || phaseOf(m_texts[i]) == phaseOf(m_drawn[i]))
                continue;
            m_err << line(i) << '\n';
            m_drawn[i] = m_texts[i];
        }
        m_err.flush();
        return;
    }
    if (m_shown && m_drawn == m_texts)
        return;
    // Back up over the lines drawn before, then each line afresh (the old text cleared).
    if (m_shown && !m_texts.empty())
        m_err << "\x1b[" << m_texts.size() << 'A';
    // A reason may quote the device. A line is cut short of the last column (a character is
    // never split; one takes at least a byte, so bytes never undercount the columns).
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        std::string text = terminalSafe(line(i));
        if (m_columns > 1 && text.size() > m_columns - 1) {
            std::size_t cut = m_columns - 1;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
            text.resize(cut);
        }
        m_err << "\r\x1b[2K" << text << '\n';
    }
    m_err.flush();
    m_drawn = m_texts;
    m_shown = true;
}

// ---- the run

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

// Why a unit failed, in a line: the first thing it said about itself (a "cidctl: " line); what
// follows explains it (who holds the port, what the unit now holds).
std::string reasonOf(const std::string &err)
{
    const std::string_view prefix = "cidctl: ";
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix))
            return line.substr(prefix.size());
    }
    return "see its messages below";
}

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
    AccountsTable accounts;
    if (o.accounts) {
        Bytes csv;
        std::string error;
        bool notAFile = false;
        if (!profile::readProfileFile(*o.accounts, csv, error, &notAFile)) {
            say(notAFile ? error : "cannot read " + *o.accounts + ": " + error);
            return notAFile ? kExitRefused : kExitFailed;
        }
        accounts = readAccountsCsv(csv);
        if (!accounts.ok) {
            say(*o.accounts + " refused: " +
                (accounts.line > 0 ? "line " + std::to_string(accounts.line) + ": "
                                   : std::string()) +
                accounts.error + "; nothing was sent");
            return kExitRefused;
        }
    }

    std::vector<std::string> ports = o.ports;
    if (o.allPorts) {
        const std::vector<SerialPort> listed = host.listAdapters
                                                   ? host.listAdapters()
                                                   : adapterPorts({}, std::getenv("CIDCONF_PORTS"));
        ports.clear();
        for (const SerialPort &port : listed) {
            if (std::find(ports.begin(), ports.end(), port.path) == ports.end())
                ports.push_back(port.path);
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
        int status = kExitFailed;
        RunReport report;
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
                    update(i,
                           [&](Unit &u) { u.note = "account number kept: not in " + *o.accounts; });
                }
                return found;
            };
            status = writeUnit(unitHost, o, port, content, accountFor, report);
        }
        {
            std::lock_guard lock(shared.mutex);
            shared.units[i].seams = nullptr;
        }
        seams.reset();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        update(i, [&](Unit &u) {
            u.finished = true;
            u.status = status;
            u.report = std::move(report);
            u.seconds = took.count();
            u.out = out.str();
            u.err = err.str();
            u.text = status == kExitDone ? "done" : "failed: " + reasonOf(u.err);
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
