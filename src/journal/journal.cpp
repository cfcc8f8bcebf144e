#include "journal/journal.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace cid::journal {

namespace {

// A writer waits this long for the others before it gives up: far longer than any row takes.
constexpr int kBusyTimeoutMs = 30000;

// The columns in the order add() binds them and rows() reads them.
constexpr const char *kColumns =
    "time_utc, utc_offset, station, user, port, port_by_id, imei, model, firmware, command, "
    "profile_file, profile_sha256, account, result, exit_code, differences, duration_ms";

// Version 1, as it was: the migration's starting point.
constexpr const char *kVersion1 =
    "CREATE TABLE runs (id INTEGER PRIMARY KEY, time_utc TEXT NOT NULL, utc_offset TEXT NOT NULL,"
    " station TEXT NOT NULL, user TEXT NOT NULL, port TEXT NOT NULL, imei TEXT NOT NULL,"
    " model TEXT NOT NULL, firmware TEXT NOT NULL, command TEXT NOT NULL,"
    " profile_file TEXT NOT NULL, profile_sha256 TEXT NOT NULL, account TEXT NOT NULL,"
    " result TEXT NOT NULL, exit_code INTEGER NOT NULL, differences TEXT NOT NULL);"
    "CREATE INDEX runs_imei ON runs (imei, time_utc);"
    "CREATE INDEX runs_time ON runs (time_utc);";

// A new version adds its step below and sets user_version in open() (a PRAGMA takes no bound
// value).
static_assert(kSchemaVersion == 2, "the migrations end at version 2");

// From version 1 to 2: the port's by-id name and the run's duration.
constexpr const char *kTo2 =
    "ALTER TABLE runs ADD COLUMN port_by_id TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE runs ADD COLUMN duration_ms INTEGER NOT NULL DEFAULT 0;";

Error sqliteError(const std::string &path, sqlite3 *db, std::string_view doing)
{
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    std::string message = path + ": cannot " + std::string(doing) + ": " +
                          (db ? sqlite3_errmsg(db) : "out of memory");
    // "disk I/O error" says little alone: the system's own reason says which.
    const int sysErrno = db ? sqlite3_system_errno(db) : 0;
    if (sysErrno != 0)
        message += std::string(" (") + std::strerror(sysErrno) + ")";
    ErrorKind kind = ErrorKind::Io;
    switch (code & 0xFF) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            kind = ErrorKind::Permission;
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            kind = ErrorKind::Busy;
            break;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            kind = ErrorKind::Format;
            break;
        case SQLITE_CANTOPEN:
            kind = sysErrno == EACCES || sysErrno == EPERM ? ErrorKind::Permission : ErrorKind::Io;
            break;
        default:
            break;
    }
    return makeError(kind, std::move(message), sysErrno);
}

// One prepared statement, finalized when it goes.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }
    void bind(int at, std::string_view text)
    {
        sqlite3_bind_text(m_stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int at, std::int64_t value) { sqlite3_bind_int64(m_stmt, at, value); }
    std::string text(int column) const
    {
        const auto *p = sqlite3_column_text(m_stmt, column);
        return p ? std::string(reinterpret_cast<const char *>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                 : std::string();
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<int> userVersion(sqlite3 *db)
{
    Statement s(db, "PRAGMA user_version");
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int(s.get(), 0);
}

// Makes the folders of `path` that are not there, each readable by its owner only.
Status makeFolders(const std::string &path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            const int e = errno;
            return makeError(
                e == EACCES || e == EPERM ? ErrorKind::Permission : ErrorKind::Io,
                path + ": cannot create the folder " + folder + ": " + std::strerror(e), e);
        }
    }
    return {};
}

// A new journal is its owner's alone from its first byte: SQLite would make it by the umask,
// and gives its -wal and -shm files the mode of the database file.
Status createFile(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return {};
    if (auto made = makeFolders(path); !made)
        return made;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
        const int e = errno;
        return makeError(
            e == EACCES || e == EPERM || e == EROFS ? ErrorKind::Permission : ErrorKind::Io,
            path + ": cannot create the journal: " + std::strerror(e), e);
    }
    if (fd >= 0)
        ::close(fd);
    return {};
}

// Puts a journal in WAL mode, once for good. Switching a new file's mode may be refused at
// once, without the busy handler, while another program is switching it too or setting it up:
// that is waited out here, as the busy timeout would.
Status walMode(const std::string &path, sqlite3 *db)
{
    for (int waitedMs = 0;; waitedMs += 10) {
        Statement wal(db, "PRAGMA journal_mode=WAL");
        const int step = wal.ok() ? sqlite3_step(wal.get()) : SQLITE_ERROR;
        if (step == SQLITE_ROW) {
            if (wal.text(0) == "wal")
                return {};
            return makeError(ErrorKind::Unsupported,
                             path + ": cannot put the journal in WAL mode (it stays in " +
                                 wal.text(0) + " mode)");
        }
        const int code = sqlite3_errcode(db);
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || waitedMs >= kBusyTimeoutMs)
            return sqliteError(path, db, "put the journal in WAL mode");
        sqlite3_sleep(10);
    }
}

}  // namespace

void Journal::Closer::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

Journal::Journal(std::string path, sqlite3 *db) : m_path(std::move(path)), m_db(db) {}
Journal::Journal(Journal &&) noexcept = default;
Journal &Journal::operator=(Journal &&) noexcept = default;
Journal::~Journal() = default;

Expected<Journal> Journal::open(const std::string &path, Access access)
{
    if (path.empty())
        return makeError(ErrorKind::Invalid, "the journal's path is empty");
    const bool write = access == Access::Write;
    if (write) {
        if (auto created = createFile(path); !created)
            return created.error();
    }
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(
        path.c_str(), &raw, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
    Journal journal(path, raw);
    sqlite3 *db = raw;
    if (opened != SQLITE_OK)
        return sqliteError(path, db, "open the journal");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // SQLite opens a file it may not write read-only without a word: say so now, not at the
    // first row.
    if (write && sqlite3_db_readonly(db, "main") == 1)
        return makeError(ErrorKind::Permission,
                         path + ": cannot write the journal: the file is read-only");

    const std::optional<int> version = userVersion(db);
    if (!version)
        return sqliteError(path, db, "read the journal");
    if (*version > kSchemaVersion)
        return makeError(ErrorKind::Format,
                         path + ": the journal is of version " + std::to_string(*version) +
                             ", newer than this program's " + std::to_string(kSchemaVersion) +
                             "; it is left as it is");
    if (!write) {
        if (*version != kSchemaVersion)
            return makeError(ErrorKind::Format,
                             path + ": the journal is of version " + std::to_string(*version) +
                                 " and this program cannot update it (the file is read-only)");
        return journal;
    }
    if (auto wal = walMode(path, db); !wal)
        return wal.error();
    // In WAL mode a row is safe once written, whatever happens to the program; only a power cut
    // may lose the last ones.
    exec(db, "PRAGMA synchronous=NORMAL");
    if (*version == kSchemaVersion)
        return journal;

    // Another program may be creating or migrating it at this moment: one at a time, and each
    // looks at the version again once it holds the lock.
    if (!exec(db, "BEGIN IMMEDIATE"))
        return sqliteError(path, db, "lock the journal");
    const std::optional<int> locked = userVersion(db);
    bool done = locked.has_value();
    if (done && *locked == 0)
        done = exec(db, kVersion1);
    if (done && *locked <= 1)
        done = exec(db, kTo2);
    if (done && *locked < kSchemaVersion)
        done = exec(db, "PRAGMA user_version=2");
    if (!done || !exec(db, "COMMIT")) {
        Error error = sqliteError(path, db, "set up the journal's tables");
        exec(db, "ROLLBACK");
        return error;
    }
    return journal;
}

Status Journal::add(const Row &row)
{
    sqlite3 *db = m_db.get();
    const std::string sql = std::string("INSERT INTO runs (") + kColumns +
                            ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                            "?14, ?15, ?16, ?17)";
    Statement s(db, sql.c_str());
    if (!s.ok())
        return sqliteError(m_path, db, "add a row to the journal");
    int at = 0;
    for (const std::string *text :
         {&row.timeUtc, &row.utcOffset, &row.station, &row.user, &row.port, &row.portById,
          &row.imei, &row.model, &row.firmware, &row.command, &row.profileFile, &row.profileSha256,
          &row.account, &row.result})
        s.bind(++at, *text);
    s.bind(++at, static_cast<std::int64_t>(row.exitCode));
    s.bind(++at, row.differences);
    s.bind(++at, row.durationMs);
    if (sqlite3_step(s.get()) != SQLITE_DONE)
        return sqliteError(m_path, db, "add a row to the journal");
    return {};
}

Expected<std::vector<Row>> Journal::rows(const Query &query) const
{
    sqlite3 *db = m_db.get();
    // Only fixed fragments go into the text; every value is bound.
    std::string sql = std::string("SELECT id, ") + kColumns + " FROM runs WHERE 1";
    if (query.imei)
        sql += " AND imei = ?1";
    if (query.sinceUtc)
        sql += " AND time_utc >= ?2";
    if (query.failedOnly)
        sql += " AND exit_code <> 0";
    sql += " ORDER BY time_utc DESC, id DESC";
    if (query.limit)
        sql += " LIMIT ?3";
    Statement s(db, sql.c_str());
    if (!s.ok())
        return sqliteError(m_path, db, "read the journal");
    if (query.imei)
        s.bind(1, *query.imei);
    if (query.sinceUtc)
        s.bind(2, *query.sinceUtc);
    if (query.limit)
        s.bind(3, static_cast<std::int64_t>(*query.limit));

    std::vector<Row> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(s.get())) == SQLITE_ROW) {
        Row r;
        r.id = sqlite3_column_int64(s.get(), 0);
        int at = 0;
        for (std::string *text : {&r.timeUtc, &r.utcOffset, &r.station, &r.user, &r.port,
                                  &r.portById, &r.imei, &r.model, &r.firmware, &r.command,
                                  &r.profileFile, &r.profileSha256, &r.account, &r.result})
            *text = s.text(++at);
        r.exitCode = sqlite3_column_int(s.get(), ++at);
        r.differences = s.text(++at);
        r.durationMs = sqlite3_column_int64(s.get(), ++at);
        rows.push_back(std::move(r));
    }
    if (step != SQLITE_DONE)
        return sqliteError(m_path, db, "read the journal");
    return rows;
}

}  // namespace cid::journal
