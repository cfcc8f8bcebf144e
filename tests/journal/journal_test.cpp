// The journal on its own: the database file it makes, the rows it keeps and gives back, many
// processes writing at once, a version-1 file migrated in place, and the errors of a file it
// cannot write (read-only, a full disk, no database, a newer version).

#include <gtest/gtest.h>

#include <grp.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/files.h"
#include "journal/journal.h"
#include "support/child.h"
#include "support/faultguard.h"
#include "support/scratch.h"

namespace cid {
namespace {

namespace fs = std::filesystem;
using journal::Journal;
using journal::Row;

// Keeps only the permission bits. A failed stat fails the test and returns 0 from the zeroed
// struct.
unsigned modeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// Every field but time, IMEI and exit code is fixed. result follows the code: 0 reads "completed",
// any other "no response".
Row rowOf(std::string imei, std::string time, int exitCode = 0)
{
    Row r;
    r.timeUtc = std::move(time);
    r.utcOffset = "+01:00";
    r.station = "bench-3";
    r.user = "installer";
    r.port = "/dev/ttyUSB0";
    r.imei = std::move(imei);
    r.model = "GA-09";
    r.firmware = "V1.2";
    r.command = "write";
    r.exitCode = exitCode;
    r.result = exitCode == 0 ? "completed" : "no response";
    return r;
}

// One SQL text against the file as it stands, outside the journal; the first column of the
// first row.
std::string sqlOn(const std::string &path, const std::string &sql)
{
    // Opens its own connection, so it sees what is on disk rather than what the journal reports.
    // It returns empty when the open fails, when no row comes back or when the first column is
    // NULL. A statement that will not prepare fails the test.
    sqlite3 *db = nullptr;
    std::string value;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
                value = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        } else {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
}

// A journal at `path` with one row, closed again.
bool addOneRow(const std::string &path)
{
    // The Journal is destroyed on return, so the row is written and the file closed before the
    // caller touches it.
    Expected<Journal> j = Journal::open(path);
    EXPECT_TRUE(j) << j.error().message;
    return j && j->add(rowOf("A", "2026-12-14T10:00:00.000Z"));
}

// The -wal file only exists after a write in WAL mode, so the mode checks follow add. Both folders
// made on the way are created 0700, the files 0600.
TEST(Journal, ANewJournalIsItsOwnersAloneAndInWalMode)
{
    test::ScratchFolder scratch;
    const std::string folder = scratch.pathOf("data/cidconf");
    const std::string path = folder + "/journal.sqlite3";
    {
        Expected<Journal> j = Journal::open(path);
        ASSERT_TRUE(j) << j.error().message;
        ASSERT_TRUE(j->add(rowOf("863000000000001", "2026-12-14T10:00:00.000Z")));
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(path + "-wal"), 0600u);
    }
    // These run after the journal closed, so WAL mode and the schema version must be stored in the
    // file itself.
    EXPECT_EQ(modeOf(scratch.pathOf("data")), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(sqlOn(path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sqlOn(path, "PRAGMA user_version"), std::to_string(journal::kSchemaVersion));
    // The queries by IMEI and by time have their index.
    EXPECT_EQ(sqlOn(path,
                    "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                    "name IN ('runs_imei', 'runs_time')"),
              "2");
}

// The expected lists rely on rows ordered newest first by timeUtc; UTC stamps of one fixed width
// sort as strings. sinceUtc includes its bound, and failedOnly keeps nonzero exit codes: B with 4,
// A with 1 and odd with 6, three rows.
TEST(Journal, RowsComeBackWholeNewestFirstAndAsAsked)
{
    test::ScratchFolder scratch;
    Expected<Journal> j = Journal::open(scratch.pathOf("j.sqlite3"));
    ASSERT_TRUE(j) << j.error().message;
    // Added out of time order; a value that would break an SQL text made by concatenation.
    const std::string odd = "x'); DROP TABLE runs; --";
    const std::vector<Row> added = {
        rowOf("A", "2026-12-10T08:00:00.000Z"),    rowOf("B", "2026-12-12T08:00:00.000Z", 4),
        rowOf("A", "2026-12-14T09:30:00.000Z", 1), rowOf("A", "2026-12-11T23:59:59.999Z"),
        rowOf(odd, "2026-12-13T08:00:00.000Z", 6),
    };
    for (const Row &r : added)
        ASSERT_TRUE(j->add(r));

    struct Case {
        const char *name;
        journal::Query query;
        std::vector<std::string> times;  // of the rows expected, in order
    };
    const auto since = [](const char *t) { return std::optional<std::string>(t); };
    // The combined case keeps only A's row with exit code 1, the one row that is A's, failed and
    // after the bound.
    const std::vector<Case> cases = {
        {"all",
         {},
         {"2026-12-14T09:30:00.000Z", "2026-12-13T08:00:00.000Z", "2026-12-12T08:00:00.000Z",
          "2026-12-11T23:59:59.999Z", "2026-12-10T08:00:00.000Z"}},
        {"imei",
         {.imei = "A"},
         {"2026-12-14T09:30:00.000Z", "2026-12-11T23:59:59.999Z", "2026-12-10T08:00:00.000Z"}},
        {"since, the bound included",
         {.sinceUtc = since("2026-12-12T08:00:00.000Z")},
         {"2026-12-14T09:30:00.000Z", "2026-12-13T08:00:00.000Z", "2026-12-12T08:00:00.000Z"}},
        {"failed",
         {.failedOnly = true},
         {"2026-12-14T09:30:00.000Z", "2026-12-13T08:00:00.000Z", "2026-12-12T08:00:00.000Z"}},
        {"imei, since and failed",
         {.imei = "A", .sinceUtc = since("2026-12-11T00:00:00.000Z"), .failedOnly = true},
         {"2026-12-14T09:30:00.000Z"}},
        {"a value that is SQL is only a value", {.imei = odd}, {"2026-12-13T08:00:00.000Z"}},
        {"limit", {.limit = 2}, {"2026-12-14T09:30:00.000Z", "2026-12-13T08:00:00.000Z"}},
        {"nothing matches", {.imei = "C"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Expected<std::vector<Row>> rows = j->rows(c.query);
        ASSERT_TRUE(rows) << rows.error().message;
        std::vector<std::string> times;
        for (const Row &r : *rows)
            times.push_back(r.timeUtc);
        EXPECT_EQ(times, c.times);
    }

    // Every field comes back as it went in.
    Row full = rowOf("863000000000009", "2026-12-15T00:00:00.000Z", 6);
    full.portById = "usb-FTDI_FT232R_A1B2-if00-port0";
    full.profileFile = "site 12/\"north\".xml";
    full.profileSha256 = std::string(64, 'e');
    full.account = "B123";
    full.result = "different";
    full.differences =
        "Device Password: unit \"****\" profile \"****\"\nAPN: unit \"a\" profile \"b\"\n";
    full.durationMs = 4321;
    ASSERT_TRUE(j->add(full));
    Expected<std::vector<Row>> back = j->rows({.imei = full.imei});
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    const Row &r = back->front();
    // The id is given by the database, so it is left out of the comparison below.
    EXPECT_GT(r.id, 0);
    EXPECT_EQ(std::tie(r.timeUtc, r.utcOffset, r.station, r.user, r.port, r.portById, r.imei,
                       r.model, r.firmware, r.command, r.profileFile, r.profileSha256, r.account,
                       r.result, r.exitCode, r.differences, r.durationMs),
              std::tie(full.timeUtc, full.utcOffset, full.station, full.user, full.port,
                       full.portById, full.imei, full.model, full.firmware, full.command,
                       full.profileFile, full.profileSha256, full.account, full.result,
                       full.exitCode, full.differences, full.durationMs));
}

// Sixteen processes at once, each opening the journal afresh for every row as a run of cidctl
// does, on a journal none of them found there: not one row lost, no writer refused.
TEST(Journal, SixteenProcessesWritingAtOnceLoseNoRow)
{
    // Each writer opens the journal afresh for every row, so the file's creation and schema setup
    // also race.
    test::ScratchFolder scratch;
    const std::string path = scratch.pathOf("shared/journal.sqlite3");
    constexpr int kWriters = 16, kRows = 40;
    // Children block reading the pipe until every write end is closed, which happens only when the
    // parent closes its own after the last fork; all then see end-of-file together.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it never returns into the test framework the parent
        // is running.
        if (pid == 0) {
            // All start together once the last one is forked.
            ::close(gate[1]);
            char c;
            // Only an interrupted read is retried; end-of-file or any other result lets the writer
            // go.
            while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
            }
            int failures = 0;
            for (int i = 0; i < kRows; ++i) {
                Expected<Journal> j = Journal::open(path);
                Row r = rowOf("writer-" + std::to_string(w), "2026-12-14T10:00:00.000Z");
                r.durationMs = i;
                // A failed open or add is printed and counted, and any failure makes the writer's
                // exit status 1.
                if (!j || !j->add(r)) {
                    std::fprintf(stderr, "writer %d: %s\n", w,
                                 j ? "add failed" : j.error().message.c_str());
                    ++failures;
                }
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    Expected<Journal> j = Journal::open(path);
    ASSERT_TRUE(j) << j.error().message;
    Expected<std::vector<Row>> rows = j->rows();
    ASSERT_TRUE(rows) << rows.error().message;
    // The count alone could miss a lost row offset by a duplicate, so the distinct pairs are
    // counted too.
    EXPECT_EQ(rows->size(), static_cast<std::size_t>(kWriters * kRows));
    // Each writer gives its rows its own IMEI and the durations 0 to 39, so all 640 pairs differ.
    std::set<std::pair<std::string, std::int64_t>> distinct;
    for (const Row &r : *rows)
        distinct.insert({r.imei, r.durationMs});
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kWriters * kRows));
}

// The first journal had neither the port's by-id name nor the duration.
TEST(Journal, AVersionOneFileIsMigratedInPlaceKeepingItsRows)
{
    // The version-1 table lacks the port_by_id and duration columns; opening it must add them and
    // raise user_version without losing the two old rows.
    test::ScratchFolder scratch;
    const std::string path = scratch.pathOf("old.sqlite3");
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char *v1 =
            "CREATE TABLE runs (id INTEGER PRIMARY KEY, time_utc TEXT NOT NULL,"
            " utc_offset TEXT NOT NULL, station TEXT NOT NULL, user TEXT NOT NULL,"
            " port TEXT NOT NULL, imei TEXT NOT NULL, model TEXT NOT NULL,"
            " firmware TEXT NOT NULL, command TEXT NOT NULL, profile_file TEXT NOT NULL,"
            " profile_sha256 TEXT NOT NULL, account TEXT NOT NULL, result TEXT NOT NULL,"
            " exit_code INTEGER NOT NULL, differences TEXT NOT NULL);"
            "CREATE INDEX runs_imei ON runs (imei, time_utc);"
            "CREATE INDEX runs_time ON runs (time_utc);"
            "INSERT INTO runs VALUES (1, '2025-03-01T08:00:00.000Z', '+00:00', 'old-pc', 'ann',"
            " 'COM3', '861111111111111', 'GA-09', 'V1.0', 'write', 'a.xml', 'ab', '1234',"
            " 'completed', 0, '');"
            "INSERT INTO runs VALUES (2, '2025-03-02T08:00:00.000Z', '+00:00', 'old-pc', 'ann',"
            " 'COM3', '861111111111111', 'GA-09', 'V1.0', 'info', '', '', '', 'no response', 4,"
            " '');"
            "PRAGMA user_version = 1;";
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    Expected<Journal> j = Journal::open(path);
    ASSERT_TRUE(j) << j.error().message;
    EXPECT_EQ(sqlOn(path, "PRAGMA user_version"), std::to_string(journal::kSchemaVersion));
    Row now = rowOf("861111111111111", "2026-12-14T10:00:00.000Z");
    now.portById = "usb-x";
    now.durationMs = 900;
    ASSERT_TRUE(j->add(now));
    Expected<std::vector<Row>> rows = j->rows({.imei = "861111111111111"});
    ASSERT_TRUE(rows) << rows.error().message;
    // Newest first: the row just added, then the old info row with exit code 4, then the old write
    // row.
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].durationMs, 900);
    EXPECT_EQ((*rows)[0].portById, "usb-x");
    EXPECT_EQ((*rows)[1].command, "info");
    EXPECT_EQ((*rows)[1].exitCode, 4);
    EXPECT_EQ((*rows)[2].account, "1234");
    EXPECT_EQ((*rows)[2].profileFile, "a.xml");
    // What version 1 did not know is empty, not made up.
    EXPECT_EQ((*rows)[2].portById, "");
    EXPECT_EQ((*rows)[2].durationMs, 0);
}

// Two files that are not journals, each refused with a Format error that starts with the path and
// with the file left byte for byte as before.
TEST(Journal, AFileItCannotTakeIsRefusedByNameAndLeftAsItIs)
{
    test::ScratchFolder scratch;
    struct Case {
        const char *name;
        std::string content;  // empty: a database of a newer version
        ErrorKind kind;
        const char *says;
    };
    // The text file's 4096 bytes lack a database header. The "newer" file carries user_version 3,
    // one above this program's 2.
    const std::vector<Case> cases = {
        {"text", std::string(4096, 'x'), ErrorKind::Format, "file is not a database"},
        {"newer", "", ErrorKind::Format, "is of version 3, newer than this program's 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.pathOf(std::string(c.name) + ".sqlite3");
        // Setting user_version through sqlOn creates a valid database that holds only that header
        // value.
        if (c.content.empty()) {
            sqlOn(path, "PRAGMA user_version = 3");
        } else {
            test::writeTempFile(path, c.content);
        }
        const Expected<Bytes> before = readFile(path);
        ASSERT_TRUE(before);
        Expected<Journal> j = Journal::open(path);
        ASSERT_FALSE(j);
        EXPECT_EQ(j.error().kind, c.kind);
        EXPECT_TRUE(j.error().message.starts_with(path + ": ")) << j.error().message;
        EXPECT_NE(j.error().message.find(c.says), std::string::npos) << j.error().message;
        // valueOr turns a file that vanished into empty bytes, so that case fails the comparison
        // instead of stopping the test.
        EXPECT_EQ(readFile(path).valueOr(Bytes()), *before);
    }
    // A folder that cannot be made says which.
    test::writeTempFile(scratch.pathOf("plain"), "a file, not a folder");
    Expected<Journal> under = Journal::open(scratch.pathOf("plain/journal.sqlite3"));
    ASSERT_FALSE(under);
    EXPECT_NE(under.error().message.find("cannot create the"), std::string::npos)
        << under.error().message;
}

// Root writes any file: the journal is opened in a child that has given root up.
TEST(Journal, AReadOnlyFileIsAClearErrorToWriteAndCanStillBeRead)
{
    // Both the file and the scratch folder go to uid 65534, the file read-only, so that user can
    // neither write the file nor create -wal or -shm files next to it.
    test::ScratchFolder scratch;
    const std::string path = scratch.pathOf("ro.sqlite3");
    ASSERT_TRUE(addOneRow(path));
    // Let go of the -wal and -shm files, as after every writer has ended.
    sqlOn(path, "PRAGMA wal_checkpoint(TRUNCATE)");
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chown(scratch.path().c_str(), kNobody, kNobody), 0);

    const test::ChildReport report = test::runInChild([&]() -> std::vector<std::string> {
        if (::geteuid() == 0) {
            // setgroups needs root, and so does setgid once the user id has changed, so the order
            // is groups, group, then user. Changing ids clears the process's dumpable flag, which
            // prctl sets again.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                return {"failed", std::string("cannot give up root: ") + std::strerror(errno)};
            ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        }
        // The child cannot reach the file when a parent folder bars uid 65534, so the test is
        // skipped rather than failed.
        if (::access(path.c_str(), R_OK) != 0)
            return {"skip", "the scratch folder's parents are closed to uid 65534"};
        Expected<Journal> write = Journal::open(path);
        Expected<Journal> read = Journal::open(path, journal::Access::Read);
        std::string rows = "-";
        if (read) {
            const auto got = read->rows();
            rows = got ? std::to_string(got->size()) : got.error().message;
        }
        // Every path returns three lines: write outcome, its error, then the row count or read
        // error.
        return {write ? "opened" : "refused", write ? std::string() : write.error().message,
                read ? rows : read.error().message};
    });
    ASSERT_TRUE(report.exitedCleanly) << "status " << report.status;
    ASSERT_EQ(report.lines.size(), 3u) << test::joined(report.lines);
    if (report.lines[0] == "skip")
        GTEST_SKIP() << report.lines[1];
    EXPECT_EQ(report.lines[0], "refused");
    EXPECT_EQ(report.lines[1], path + ": cannot write the journal: the file is read-only");
    EXPECT_EQ(report.lines[2], "1") << "the rows are still there to read";
}

// The disk fills up (a file size limit, which holds for root too) while a row is written.
TEST(Journal, AFullDiskIsAClearErrorAndTheRowsBeforeStay)
{
    // Only the child runs under the size limit, so the parent afterwards opens the file
    // unrestricted.
    test::ScratchFolder scratch;
    const std::string path = scratch.pathOf("full.sqlite3");
    ASSERT_TRUE(addOneRow(path));
    const test::ChildReport report = test::runInChild([&]() -> std::vector<std::string> {
        Expected<Journal> j = Journal::open(path);
        if (!j)
            return {"not opened", j.error().message};
        test::FaultGuard guard;
        guard.limitFileSize(64 * 1024);
        Row big = rowOf("A", "2026-12-14T11:00:00.000Z", 6);
        // 512 KiB of differences cannot fit under a 64 KiB limit, so the add must fail partway.
        big.differences.assign(512 * 1024, 'd');
        const Status added = j->add(big);
        if (added)
            return {"added"};
        return {"refused", added.error().kind == ErrorKind::Io ? "io" : "another kind",
                added.error().message};
    });
    ASSERT_TRUE(report.exitedCleanly) << "status " << report.status;
    ASSERT_EQ(report.lines.size(), 3u) << test::joined(report.lines);
    EXPECT_EQ(report.lines[0], "refused");
    EXPECT_EQ(report.lines[1], "io");
    // SQLite's own words after the path: "disk I/O error" for a file size limit, "database or
    // disk is full" for a full disk.
    EXPECT_TRUE(report.lines[2].starts_with(path + ": cannot add a row to the journal: "))
        << report.lines[2];

    // The one earlier row is all that is there: the failed add left neither a row nor a broken
    // file behind.
    Expected<Journal> j = Journal::open(path);
    ASSERT_TRUE(j) << j.error().message;
    const auto rows = j->rows();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);
}

// A date alone means midnight UTC. T or a space may separate the time, seconds are optional, and a
// Z or an offset written ±HH:MM or ±HHMM follows. The offset is subtracted: 00:30+01:00 becomes
// 23:30 the day before, 23:00-0130 becomes 00:30 of the next day and year.
TEST(JournalStamp, SinceTakesADateOrATimeInUtcOrWithAnOffset)
{
    const std::vector<std::pair<std::string, std::string>> taken = {
        {"2026-12-14", "2026-12-14T00:00:00.000Z"},
        {"2026-12-14T10:30", "2026-12-14T10:30:00.000Z"},
        {"2026-12-14 10:30:15", "2026-12-14T10:30:15.000Z"},
        {"2026-12-14T10:30:15Z", "2026-12-14T10:30:15.000Z"},
        {"2026-12-14T00:30+01:00", "2026-12-13T23:30:00.000Z"},
        {"2026-12-31T23:00-0130", "2027-01-01T00:30:00.000Z"},
    };
    for (const auto &[given, utc] : taken) {
        const Expected<std::string> t = journal::sinceTime(given);
        ASSERT_TRUE(t) << given << ": " << t.error().message;
        EXPECT_EQ(*t, utc) << given;
    }
    // Refused: a missing day, month 13, a 30th of February, hour 25, an hour without minutes,
    // trailing text and a one-digit offset. Each is an Invalid error naming the expected format.
    for (const char *refused :
         {"", "yesterday", "2026-12", "2026-13-01", "2026-02-30", "2026-12-14T25:00",
          "2026-12-14T10", "2026-12-14x", "2026-12-14T10:30+1"}) {
        const Expected<std::string> t = journal::sinceTime(refused);
        ASSERT_FALSE(t) << refused << " gave " << *t;
        EXPECT_EQ(t.error().kind, ErrorKind::Invalid);
        EXPECT_NE(t.error().message.find("YYYY-MM-DD"), std::string::npos);
    }
}

// The POSIX TZ sign is inverted, so "-5:30" here means 5:30 ahead of UTC. tzset follows each
// change of TZ so it takes effect, and TZ is unset at once so later tests get the usual zone.
TEST(JournalStamp, ARowIsStampedWithTheTimeInUtcAndTheLocalOffset)
{
    ::setenv("TZ", "<+0530>-5:30", 1);
    ::tzset();
    Row r;
    journal::stampNow(r);
    ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(r.utcOffset, "+05:30");
    // 24 characters is the full form: date 10, "T", time 8, ".mmm" 4 and "Z".
    ASSERT_EQ(r.timeUtc.size(), 24u) << r.timeUtc;
    // It reads back as a time --since takes, and is the same moment.
    const Expected<std::string> again = journal::sinceTime(r.timeUtc.substr(0, 19) + "Z");
    ASSERT_TRUE(again) << r.timeUtc;
    EXPECT_EQ(again->substr(0, 19), r.timeUtc.substr(0, 19));
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(r.station, host);
    EXPECT_FALSE(r.user.empty());
}

// An absolute XDG_DATA_HOME comes first, then HOME with .local/share. When neither gives an
// absolute folder the path is empty.
TEST(JournalStamp, TheDefaultPlaceFollowsXdgDataHomeThenHome)
{
    EXPECT_EQ(journal::defaultPath("/x/data", "/home/ann"), "/x/data/cidconf/journal.sqlite3");
    // A relative XDG_DATA_HOME does not count.
    EXPECT_EQ(journal::defaultPath("data", "/home/ann"),
              "/home/ann/.local/share/cidconf/journal.sqlite3");
    EXPECT_EQ(journal::defaultPath(nullptr, "/home/ann"),
              "/home/ann/.local/share/cidconf/journal.sqlite3");
    EXPECT_EQ(journal::defaultPath("", nullptr), "");
}

// Digests are 64 lowercase hex characters, and the empty input is hashed like any other.
TEST(JournalStamp, Sha256IsTheStandardDigest)
{
    // The test vectors of FIPS 180-2.
    EXPECT_EQ(journal::sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(journal::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace cid
