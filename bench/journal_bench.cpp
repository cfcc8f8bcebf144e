// The journal under load: rows a second that 16 writer processes keep up together, each row
// written as a cidctl run writes its own (the journal opened, one row added, closed), with no
// writer refused; and how long `cidctl journal --imei X` takes on a journal of a million rows,
// by the library's query and by the whole program.
//
// usage: bench_journal [--writers N] [--seconds S] [--rows N] [--queries N]
//        (default 16 writers for 10 s, 1 000 000 rows, 20 queries; medians)

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "table.h"

using Clock = std::chrono::steady_clock;

namespace {

// Sorts a copy and takes the upper middle value: from four sorted values a, b, c, d it returns c.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "86300" followed by the unit number padded with zeros to ten digits; unit 42 gives
// "863000000000042", 15 characters.
std::string imeiOf(long unit)
{
    char text[24];
    std::snprintf(text, sizeof text, "86300%010ld", unit);
    return text;
}

// Fixed text except for what the unit number picks. The port cycles over 16 names and the profile
// over 500 files, so unit 17 uses /dev/ttyUSB1 and site-17.xml.
cid::journal::Row sampleRow(long unit)
{
    cid::journal::Row r;
    cid::journal::stampNow(r);
    r.port = "/dev/ttyUSB" + std::to_string(unit % 16);
    r.portById = "usb-FTDI_FT232R_USB_UART_A10K" + std::to_string(unit % 16) + "-if00-port0";
    r.imei = imeiOf(unit);
    r.model = "NEXO-CID-200";
    r.firmware = "V1.2-20190315";
    r.command = "write";
    r.profileFile = "/home/installer/sites/site-" + std::to_string(unit % 500) + ".xml";
    r.profileSha256 = cid::journal::sha256Hex(r.profileFile);
    r.account = "1234";
    r.result = "completed";
    r.durationMs = 8200;
    return r;
}

// Writers that each add a row at a time, opening the journal every time, until `seconds` pass.
// The rows added and the writers that met a failure.
std::pair<long, int> writeTogether(const std::string &path, int writers, double seconds)
{
    std::vector<pid_t> pids;
    // Each child writes its report here as two longs in one write. Sixteen bytes is far below
    // PIPE_BUF, so reports from many children never interleave.
    int results[2];
    // With no pipe, no writer runs and all of them count as failed with zero rows.
    if (::pipe(results) != 0)
        return {0, writers};
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(results[0]);
            const auto end = Clock::now() + std::chrono::duration<double>(seconds);
            long added = 0;
            int failed = 0;
            // Opens the journal again for every row, the way each cidctl run does, so open cost
            // and lock contention are part of the rate.
            while (Clock::now() < end) {
                cid::Expected<cid::journal::Journal> j = cid::journal::Journal::open(path);
                // Either the open failed or the row was refused; one failure ends this writer and
                // is reported.
                if (!j || !j->add(sampleRow(w))) {
                    std::fprintf(stderr, "writer %d: %s\n", w,
                                 j ? "a row was refused" : j.error().message.c_str());
                    failed = 1;
                    break;
                }
                ++added;
            }
            const long report[2] = {added, failed};
            // _exit skips the stdio flushes and exit handlers copied from the parent; a short
            // write of the report makes the exit status nonzero.
            const ssize_t written = ::write(results[1], report, sizeof report);
            ::_exit(written == sizeof report ? 0 : 1);
        }
        pids.push_back(pid);
    }
    ::close(results[1]);
    long rows = 0;
    int failures = 0;
    long report[2];
    // The parent closed its own write end, so this read returns 0 once every child has exited;
    // until then it blocks for the next report.
    while (::read(results[0], report, sizeof report) == sizeof report) {
        rows += report[0];
        failures += static_cast<int>(report[1]);
    }
    ::close(results[0]);
    for (const pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A writer that was killed, or that exited nonzero, counts as a failure on top of any
        // failure it reported.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
    }
    return {rows, failures};
}

// A journal of `rows` rows over rows / 100 units, made in one transaction (the journal's own
// add() would take a commit a row). False when it could not be made.
bool fillJournal(const std::string &path, long rows)
{
    // Opened through the library first so that its runs table exists before the raw inserts below.
    if (!cid::journal::Journal::open(path))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // Every insert shares one transaction, committed once at the end, instead of a commit per row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    // Prepared once. The columns that never change are literals; the five that differ from row to
    // row are bound each time.
    sqlite3_prepare_v2(db,
                       "INSERT INTO runs (time_utc, utc_offset, station, user, port, port_by_id, "
                       "imei, model, firmware, command, profile_file, profile_sha256, account, "
                       "result, exit_code, differences, duration_ms) VALUES (?1, '+01:00', "
                       "'bench-3', 'installer', ?2, '', ?3, 'NEXO-CID-200', 'V1.2-20190315', "
                       "'write', ?4, ?5, '1234', 'completed', 0, '', 8200)",
                       -1, &insert, nullptr);
    // The same count main uses: 1,000,000 rows give 10,000 units, each getting 100 rows because i
    // % units takes turns.
    const long units = std::max(1L, rows / 100);
    const cid::journal::Row sample = sampleRow(0);
    // A failed prepare leaves insert null, so no rows are tried and the fill reports failure.
    bool ok = insert != nullptr;
    for (long i = 0; ok && i < rows; ++i) {
        // A row every 30 s from 2026-01-01 on, the units taking turns.
        char time[32];
        // The date uses twelve 28-day months. For i = 3000, s = 90000, which gives day 2, hour 1,
        // minute 0: 2026-01-02T01:00:00.000Z.
        const long s = i * 30;
        std::snprintf(time, sizeof time, "2026-%02ld-%02ldT%02ld:%02ld:%02ld.000Z",
                      1 + s / (28 * 86400) % 12, 1 + s / 86400 % 28, s / 3600 % 24, s / 60 % 60,
                      s % 60);
        const std::string imei = imeiOf(i % units);
        // Texts that change every row are copied by SQLite (TRANSIENT). The sample's strings
        // outlive the loop, so they are used in place (STATIC).
        sqlite3_bind_text(insert, 1, time, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, sample.port.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, imei.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, sample.profileFile.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, sample.profileSha256.c_str(), -1, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // Reset lets the statement run again; the bindings stay until the next row replaces them.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Commits only if every row went in.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// `cidctl journal --imei X --csv` from its start to its end, output thrown away; seconds, or a
// negative number when it failed.
double cidctlJournal(const std::string &path, const std::string &imei)
{
    // Taken before the fork, so the time covers fork, exec, program start and the query.
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Output is discarded so terminal speed does not count; stderr still shows errors.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execl(CIDCTL_PATH, CIDCTL_PATH, "--journal", path.c_str(), "journal", "--imei",
                imei.c_str(), "--csv", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Nonzero exit, death by a signal, and a failed exec (127) all give -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    int writers = 16;
    double seconds = 10;
    long rows = 1000000;
    int queries = 20;
    // Arguments come in name/value pairs. Unknown names are skipped along with their value, a last
    // name without a value is ignored, and text atoi cannot read gives 0, which max raises to the
    // minimum.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--writers")
            writers = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--seconds")
            seconds = std::max(1.0, std::atof(argv[i + 1]));
        else if (name == "--rows")
            rows = std::max(100L, std::atol(argv[i + 1]));
        else if (name == "--queries")
            queries = std::max(1, std::atoi(argv[i + 1]));
    }
    // Named after the process id, so two runs at once never share a journal.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("cidconf-journal-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    int status = 0;

    const std::string shared = (folder / "shared.sqlite3").string();
    const auto [added, failures] = writeTogether(shared, writers, seconds);
    // Divides by the seconds asked for, not by the time measured.
    const double perSecond = static_cast<double>(added) / seconds;
    std::printf("%d writers for %.0f s: %ld rows, %.0f rows/s, %d writers failed\n", writers,
                seconds, added, perSecond, failures);
    cid::bench::row(cid::bench::format("journal rows/s, %d writer processes, no failure", writers),
                    cid::bench::format("%.0f rows/s, %d failed", perSecond, failures),
                    ">= 100 rows/s, 0 failed", perSecond >= 100 && failures == 0);
    if (failures != 0)
        status = 1;

    const std::string big = (folder / "big.sqlite3").string();
    const auto t0 = Clock::now();
    if (!fillJournal(big, rows)) {
        std::fprintf(stderr, "could not fill the journal\n");
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::printf("%ld rows made in %.1f s, %.0f MB\n", rows,
                std::chrono::duration<double>(Clock::now() - t0).count(),
                static_cast<double>(std::filesystem::file_size(big)) / 1e6);
    // Matches fillJournal's unit count, so every queried IMEI has rows.
    const long units = std::max(1L, rows / 100);
    std::vector<double> library, program;
    std::size_t found = 0;
    for (int q = 0; q < queries; ++q) {
        // Steps through units by 7919: with 10,000 units, q = 3 gives 23757 % 10000 = 3757.
        const std::string imei = imeiOf((q * 7919L) % units);
        const auto start = Clock::now();
        // A fresh read-only open for every query, and it is timed together with the query.
        cid::Expected<cid::journal::Journal> j =
            cid::journal::Journal::open(big, cid::journal::Access::Read);
        // A failed open becomes a failed result, so the one check below covers both.
        const auto got = j ? j->rows({.imei = imei}) : j.error();
        // Recorded before the result is checked; a failed query stops the loop, and the medians
        // are then never taken.
        library.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (!got) {
            std::fprintf(stderr, "%s\n", got.error().message.c_str());
            status = 1;
            break;
        }
        // Summed across queries, then divided by the query count when printed.
        found += got->size();
        program.push_back(cidctlJournal(big, imei));
        if (program.back() < 0) {
            std::fprintf(stderr, "cidctl journal failed\n");
            status = 1;
            break;
        }
    }
    // Only when every query ran, so both vectors hold one entry per query.
    if (status == 0) {
        const double ms = median(library) * 1000, wholeMs = median(program) * 1000;
        std::printf(
            "--imei over %ld rows: %zu rows a query; open and query %.2f ms, the whole "
            "cidctl program %.1f ms (medians of %d)\n",
            rows, found / static_cast<std::size_t>(queries), ms, wholeMs, queries);
        cid::bench::row(cid::bench::format("journal --imei X on %ld rows (open + query)", rows),
                        cid::bench::format("%.2f ms", ms), "< 50 ms", ms < 50);
        cid::bench::row(cid::bench::format("cidctl journal --imei X on %ld rows, whole run", rows),
                        cid::bench::format("%.1f ms", wholeMs), "< 50 ms", wholeMs < 50);
    }
    // Removed whatever the outcome; the failed fill removes it on its own path before returning.
    std::filesystem::remove_all(folder);
    return status;
}
