#pragma once

// The journal of every unit: one row per command that reached a unit (its port opened), kept in
// an SQLite database that any number of programs write at the same time (parallel units, the
// window, scripts). Rows are only ever added; nothing here updates or deletes one.
//
// The database is in WAL mode with a busy timeout, so a writer waits for another instead of
// failing with "database is locked". Its schema carries its version in PRAGMA user_version and
// an older file is brought up to date in place, keeping its rows; a file of a newer version is
// refused and left as it is.
//
// A row holds what the caller gives it and nothing else. The journal is readable by its owner
// only, yet it must never hold a secret: callers pass the differences with every secret already
// masked as "****" (protocol/compare.h does that), never a password or a PIN in any field.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/expected.h"

struct sqlite3;

namespace cid::journal {

// The schema this program writes; 1 lacked port_by_id and duration_ms.
inline constexpr int kSchemaVersion = 2;

struct Row {
    std::int64_t id = 0;    // given by the journal; ignored by add()
    std::string timeUtc;    // ISO 8601 in UTC with milliseconds: 2026-12-14T11:20:12.345Z
    std::string utcOffset;  // the station's local offset then: +01:00
    std::string station;    // host name
    std::string user;       // login name
    std::string port;       // as the command used it
    std::string portById;   // its /dev/serial/by-id name; empty when it has none
    std::string imei;
    std::string model;
    std::string firmware;
    std::string command;        // info, read, write, diff, sms import, …
    std::string profileFile;    // the file the command read or wrote; empty when none
    std::string profileSha256;  // lower-case hex of that file's content
    std::string account;        // the account number written; empty when none was
    std::string result;         // one word or a few: completed, no response, interrupted, …
    int exitCode = 0;
    std::string differences;  // a line per field, secrets already masked by the caller
    std::int64_t durationMs = 0;
};

// Which rows rows() gives. They come newest first (by time, then by the order they were added).
struct Query {
    std::optional<std::string> imei = {};      // this IMEI only
    std::optional<std::string> sinceUtc = {};  // at or after this time (as sinceTime() gives it)
    bool failedOnly = false;                   // exit code other than 0
    std::optional<std::size_t> limit = {};     // at most this many
};

// How a journal is opened: to add rows (and read them), or only to read one the program may not
// write.
enum class Access { Write, Read };

class Journal {
public:
    // Opens the journal at `path`. To write: creating it (its folder 0700, the file 0600) when
    // it is not there, and bringing its schema up to date. To read: as it is, which must then be
    // of this program's version. The error names the path and the reason: a read-only file, a
    // folder that cannot be made, a file that is no database, a newer schema.
    static Expected<Journal> open(const std::string &path, Access access = Access::Write);

    Journal(Journal &&) noexcept;
    Journal &operator=(Journal &&) noexcept;
    ~Journal();

    // Adds one row; the error names the path and SQLite's reason (a full disk, a read-only file).
    Status add(const Row &row);
    Expected<std::vector<Row>> rows(const Query &query = {}) const;

    const std::string &path() const { return m_path; }

private:
    struct Closer {
        void operator()(sqlite3 *db) const;
    };
    Journal(std::string path, sqlite3 *db);

    std::string m_path;
    std::unique_ptr<sqlite3, Closer> m_db;
};

// Where the journal is when nothing else is said: $XDG_DATA_HOME/cidconf/journal.sqlite3, else
// $HOME/.local/share/cidconf/journal.sqlite3. Empty when neither is set (or both are empty).
std::string defaultPath(const char *xdgDataHome, const char *home);

// The SHA-256 of `content`, 64 lower-case hex digits.
std::string sha256Hex(BytesView content);

// A moment given by a user (--since) as the journal's UTC text: "2026-12-14" (midnight UTC),
// "2026-12-14T10:30", "2026-12-14T10:30:15", a space for the T, each optionally followed by Z
// or an offset (+01:00, -0500). Invalid: anything else, with the forms in its message.
Expected<std::string> sinceTime(std::string_view text);

// Fills the row's time, UTC offset, station and user from the system, now.
void stampNow(Row &row);

// The columns of a listing of the journal (cidctl journal --csv, the window's export), and a
// row's fields in their order.
const std::vector<std::string> &listingColumns();
std::vector<std::string> listingFields(const Row &row);

}  // namespace cid::journal
