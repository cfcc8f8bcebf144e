/*
 * Connects a run to the journal and lists the journal. journalPathOf picks the path from
 * --journal, the config file and the host. Run::journalFile records the profile's name and hash
 * during a run, and Run::addToJournal turns the run's report and differences into one journal::Row
 * at its end. listJournal reads rows through a journal::Query built from the options and prints
 * them as JSON lines, CSV or an aligned table. byIdName gives a port's name under
 * /dev/serial/by-id for the row.
 */
#include "cli/journalcommand.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "cli/exitstatus.h"
#include "cli/format.h"
#include "cli/run.h"
#include "journal/journal.h"
#include "profile/smscsv.h"

namespace cid::cli {

// Precedence: --journal on the command line first. Then the config file's journal= entry, unless
// the host marked its own path as coming from the environment. Then the host's path, which may be
// empty.
std::string journalPathOf(const Options &options, const Host &host)
{
    if (options.journal)
        return *options.journal;
    if (options.journalFromFile && !host.journalFromEnvironment)
        return *options.journalFromFile;
    return host.journalPath;
}

// A port already named inside the folder gives its file name without any look at the disk.
// Otherwise the port and each entry of the folder are resolved through their links and compared. A
// port that does not resolve, an unreadable folder or no match gives an empty name.
std::string byIdName(const std::string &port, const std::string &byIdFolder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path named(port);
    if (named.parent_path() == fs::path(byIdFolder))
        return named.filename().string();
    const fs::path target = fs::canonical(named, ec);
    if (ec)
        return {};
    for (fs::directory_iterator it(byIdFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkEc;
        if (fs::canonical(it->path(), linkEc) == target && !linkEc)
            return it->path().filename().string();
    }
    return {};
}

// Kept for the row that addToJournal writes; the hash is taken as hex over the bytes the run was
// given.
void Run::journalFile(const std::string &name, BytesView content)
{
    m_fileName = name;
    m_fileSha256 = journal::sha256Hex(content);
}

// Adds nothing and succeeds when the run never reached a unit or no journal is kept. The row takes
// the report's fields and one line per difference. The journal is opened anew for each row, and a
// failure to open or add is returned to the caller.
Status Run::addToJournal(int status)
{
    const std::string path = journalPathOf(m_options, m_host);
    if (!m_reachedUnit || path.empty())
        return {};
    const std::string command = commandName(m_options.command);
    const RunReport r = report(command, status);
    journal::Row row;
    journal::stampNow(row);
    row.port = m_port;
    row.portById = byIdName(m_port);
    row.imei = r.imei;
    row.model = r.model;
    row.firmware = r.version;
    row.command = command;
    row.profileFile = m_fileName;
    row.profileSha256 = m_fileSha256;
    row.account = m_accountWritten;
    row.result = r.result;
    row.exitCode = status;
    // The values of the secret boxes come masked from the comparison.
    for (const Difference &d : m_differences)
        row.differences += differenceLine(d) + '\n';
    row.durationMs = r.durationMs;
    Expected<journal::Journal> opened = journal::Journal::open(path);
    if (!opened)
        return opened.error();
    return opened->add(row);
}

namespace {

// Splits at each LF, and a final LF does not make an empty last line: "a\nb\n" gives a and b, an
// empty text gives no lines, and "a\n\nb" keeps the empty middle line.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string rowJson(const journal::Row &r)
{
    std::string json = "{";
    // The separator goes in front of every key but the first: just after the opening brace,
    // json.size() is 1.
    const auto text = [&](const char *key, const std::string &value) {
        json +=
            std::string(json.size() > 1 ? ", " : "") + jsonQuoted(key) + ": " + jsonQuoted(value);
    };
    text("time", r.timeUtc);
    text("utc_offset", r.utcOffset);
    text("station", r.station);
    text("user", r.user);
    text("port", r.port);
    text("port_by_id", r.portById);
    text("imei", r.imei);
    text("model", r.model);
    text("version", r.firmware);
    text("command", r.command);
    text("file", r.profileFile);
    text("file_sha256", r.profileSha256);
    text("account", r.account);
    text("result", r.result);
    // The differences, stored as the lines of one text, become a JSON array of strings, empty when
    // there are none.
    json += ", \"exit\": " + std::to_string(r.exitCode) + ", \"differences\": [";
    bool first = true;
    for (const std::string &line : linesOf(r.differences)) {
        json += (first ? "" : ", ") + jsonQuoted(line);
        first = false;
    }
    return json + "], \"duration_ms\": " + std::to_string(r.durationMs) + "}";
}

}  // namespace

int listJournal(const Options &o, Host &host)
{
    const auto say = [&](const std::string &text) {
        host.err << "cidctl: " << text << '\n' << std::flush;
    };
    const std::string path = journalPathOf(o, host);
    if (path.empty()) {
        say("no journal is kept: give --journal FILE or set CIDCONF_JOURNAL (HOME is not set)");
        return kExitUsage;
    }
    journal::Query query;
    query.imei = o.imei;
    query.failedOnly = o.failedOnly;
    if (o.since) {
        Expected<std::string> since = journal::sinceTime(*o.since);
        if (!since) {
            say("--since " + since.error().message);
            return kExitUsage;
        }
        query.sinceUtc = *since;
    }

    std::vector<journal::Row> rows;
    // A journal nobody has written yet is an empty one; one we may not write is read as it is.
    if (::access(path.c_str(), F_OK) == 0) {
        const journal::Access access =
            ::access(path.c_str(), W_OK) == 0 ? journal::Access::Write : journal::Access::Read;
        Expected<journal::Journal> opened = journal::Journal::open(path, access);
        if (!opened) {
            say(opened.error().message);
            return kExitFailed;
        }
        Expected<std::vector<journal::Row>> read = opened->rows(query);
        if (!read) {
            say(read.error().message);
            return kExitFailed;
        }
        rows = std::move(*read);
    }

    // The texts came from units and files: escaped for a terminal.
    const auto shown = [&](const std::string &text) {
        // Escaping only on a terminal leaves piped output with the bytes as stored.
        return host.outIsTerminal ? terminalSafe(text) : text;
    };
    if (o.json) {
        for (const journal::Row &r : rows)
            host.out << shown(rowJson(r)) << '\n';
    } else if (o.csv) {
        // The header row is written even when no row matches; the JSON and table forms print
        // nothing then.
        host.out << profile::csvRow(journal::listingColumns());
        for (const journal::Row &r : rows)
            host.out << shown(profile::csvRow(journal::listingFields(r)));
    } else if (!rows.empty()) {
        // A row per run, the differences it found under it.
        std::vector<std::vector<std::string>> table = {
            {"time (UTC)", "imei", "command", "result", "exit", "port", "user@station", "file"}};
        // details starts with an empty entry for the header line, so details[i] sits under
        // lines[i]. Each row's differences are indented by four blanks.
        std::vector<std::string> details(1);
        for (const journal::Row &r : rows) {
            table.push_back({r.timeUtc, r.imei.empty() ? "-" : r.imei, r.command, r.result,
                             std::to_string(r.exitCode), r.port, r.user + "@" + r.station,
                             r.profileFile.empty() ? "-" : r.profileFile});
            std::string below;
            for (const std::string &line : linesOf(r.differences))
                below += "    " + line + '\n';
            details.push_back(below);
        }
        const std::vector<std::string> lines = linesOf(alignedTable(table));
        for (std::size_t i = 0; i < lines.size(); ++i)
            host.out << shown(lines[i]) << '\n' << shown(details[i]);
    }
    host.out.flush();
    // A write error anywhere on stdout turns the listing into a failure.
    return host.out ? kExitDone : kExitFailed;
}

}  // namespace cid::cli
