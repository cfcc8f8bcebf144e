// What a row is stamped with: the time, the station, the user, a file's hash; and the journal's
// place and the --since times.

#include <openssl/sha.h>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <ctime>

#include "journal/journal.h"

namespace cid::journal {

namespace {

// Fixed-width UTC text with three millisecond digits, so that text order is time order: with 5
// milliseconds the text ends in .005Z.
std::string utcText(std::time_t seconds, int milliseconds)
{
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
    return text;
}

// Seconds east of UTC as a sign and hours:minutes, leftover seconds dropped: 3600 gives +01:00,
// -19800 gives -05:30, and 0 gives +00:00.
std::string offsetText(long seconds)
{
    const char sign = seconds < 0 ? '-' : '+';
    const long minutes = (seconds < 0 ? -seconds : seconds) / 60;
    char text[32];
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", sign, minutes / 60, minutes % 60);
    return text;
}

// Reads `count` digits at `at` into `value`; false when they are not all there.
bool digits(std::string_view text, std::size_t &at, int count, int &value)
{
    // On false, `at` has already moved past the digits that were read.
    value = 0;
    for (int i = 0; i < count; ++i, ++at) {
        if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
            return false;
        value = value * 10 + (text[at] - '0');
    }
    return true;
}

// Consumes `c` only when it is there; otherwise `at` stays where it was.
bool expect(std::string_view text, std::size_t &at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

}  // namespace

std::string defaultPath(const char *xdgDataHome, const char *home)
{
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    if (xdgDataHome && *xdgDataHome == '/')
        return std::string(xdgDataHome) + "/cidconf/journal.sqlite3";
    // An empty HOME counts as unset, so no path is made from the root folder.
    if (home && *home)
        return std::string(home) + "/.local/share/cidconf/journal.sqlite3";
    return {};
}

std::string sha256Hex(BytesView content)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(content.data()), content.size(), digest);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    // High nibble first: the byte 0x3a gives "3a".
    for (const unsigned char b : digest)
        text += {hex[b >> 4], hex[b & 15]};
    return text;
}

Expected<std::string> sinceTime(std::string_view text)
{
    const auto refused = [&] {
        return makeError(ErrorKind::Invalid,
                         "'" + std::string(text) +
                             "' is no date: give YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], in UTC "
                             "or followed by Z or an offset such as +01:00");
    };
    std::size_t at = 0;
    std::tm t{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, at, 4, year) || !expect(text, at, '-') || !digits(text, at, 2, month) ||
        !expect(text, at, '-') || !digits(text, at, 2, day))
        return refused();
    // The time part is optional, and seconds are optional within it; a date alone keeps 0 for all
    // three, which is midnight.
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        ++at;
        if (!digits(text, at, 2, hour) || !expect(text, at, ':') || !digits(text, at, 2, minute))
            return refused();
        if (at < text.size() && text[at] == ':' && (++at, !digits(text, at, 2, second)))
            return refused();
    }
    long offset = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const long sign = text[at++] == '-' ? -1 : 1;
        int oh = 0, om = 0;
        if (!digits(text, at, 2, oh))
            return refused();
        // The colon is optional, so +0100 and +01:00 both give 3600 seconds.
        expect(text, at, ':');
        if (!digits(text, at, 2, om) || oh > 23 || om > 59)
            return refused();
        offset = sign * (oh * 3600L + om * 60L);
    }
    // A second of 60 is let through as a leap second; day 31 is only checked against its month
    // after timegm.
    if (at != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 60)
        return refused();
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    const std::time_t utc = ::timegm(&t);
    // timegm carries 31 February into March: such a day is no date.
    if (t.tm_mday != day)
        return refused();
    // The offset is taken away to reach UTC: 10:30+01:00 gives 09:30Z. Zero milliseconds keep the
    // same fixed-width form as timeUtc, so rows() can compare the two as text.
    return utcText(utc - offset, 0);
}

void stampNow(Row &row)
{
    timeval now{};
    ::gettimeofday(&now, nullptr);
    // Microseconds are cut down to whole milliseconds: 999999 gives 999.
    row.timeUtc = utcText(now.tv_sec, static_cast<int>(now.tv_usec / 1000));
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm_gmtoff is the offset in force at that moment, daylight saving included.
    row.utcOffset = offsetText(local.tm_gmtoff);

    char host[256] = {};
    // One byte is held back and the buffer starts zeroed, so a cut-off host name still ends in a
    // zero byte.
    if (::gethostname(host, sizeof host - 1) == 0)
        row.station = host;
    // The login the process runs as; $USER only when the user database does not know it.
    const uid_t uid = ::getuid();
    passwd entry{};
    passwd *found = nullptr;
    char buffer[1024];
    // Falls back to $USER and then to the numeric uid, so the row always gets some user text.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        row.user = found->pw_name;
    else if (const char *user = std::getenv("USER"); user && *user)
        row.user = user;
    else
        row.user = std::to_string(uid);
}

const std::vector<std::string> &listingColumns()
{
    // The order matches listingFields: "version" heads the firmware, "file" the profile file, and
    // "exit" the exit code.
    static const std::vector<std::string> columns = {
        "time",    "utc_offset", "station", "user",        "port",       "port_by_id",
        "imei",    "model",      "version", "command",     "file",       "file_sha256",
        "account", "result",     "exit",    "differences", "duration_ms"};
    return columns;
}

std::vector<std::string> listingFields(const Row &r)
{
    return {r.timeUtc,
            r.utcOffset,
            r.station,
            r.user,
            r.port,
            r.portById,
            r.imei,
            r.model,
            r.firmware,
            r.command,
            r.profileFile,
            r.profileSha256,
            r.account,
            r.result,
            std::to_string(r.exitCode),
            r.differences,
            std::to_string(r.durationMs)};
}

}  // namespace cid::journal
