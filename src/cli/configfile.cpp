/*
 * Turns cidctl's config file into FileDefaults. readConfigFile reads at most 64 KiB of a regular
 * file and hands the text to parseConfigFile. parseConfigFile walks the text line by line, trims
 * blanks, skips blank and '#' lines, and gives each key=value pair to takeSetting, which checks
 * the value and stores it. The first bad line stops the parse with a "FILE:LINE: reason" error. A
 * missing file gives empty defaults.
 */
#include "cli/configfile.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/codec.h"
#include "base/files.h"

namespace cid::cli {

namespace {

std::string_view trimmed(std::string_view text)
{
    // '\r' counts as a blank, so a file with CRLF line ends reads the same as one with LF ends.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Why `value` cannot be the setting `key`; empty when it can. Sets it in `into`.
std::string takeSetting(std::string_view key, const std::string &value, FileDefaults &into)
{
    if (key == "port") {
        into.port = value;
    } else if (key == "codepage") {
        const Codec codec(value);
        if (!codec.isValid())
            return unknownCodePageMessage(codec);
        into.codepage = value;
    } else if (key == "retries") {
        int n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The whole value must be the number: for "3x" the parse stops at 'x', so end falls short
        // of the value's end and it is refused.
        if (ec != std::errc() || end != value.data() + value.size() || n < 0 || n > 20)
            return "retries needs a whole number from 0 to 20, not '" + value + "'";
        into.retries = n;
    } else if (key == "journal") {
        into.journal = value;
    } else if (key == "expect-model") {
        into.expectModel = value;
    } else {
        return "unknown key '" + std::string(key) +
               "'; the keys are port, codepage, retries, journal and expect-model";
    }
    return {};
}

}  // namespace

std::string configFilePath(const char *xdgConfigHome, const char *home)
{
    // A relative $XDG_CONFIG_HOME is passed over, and the path falls back to $HOME.
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/cidconf/cidctl.conf";
    if (home && *home)
        return std::string(home) + "/.config/cidconf/cidctl.conf";
    return {};
}

Expected<FileDefaults> parseConfigFile(std::string_view text, const std::string &file)
{
    FileDefaults settings;
    std::vector<std::string> seen;
    int number = 0;
    while (!text.empty()) {
        // On a last line without '\n', find gives npos; min clamps it to the text's size, and the
        // min on the next remove_prefix keeps it in range.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        // Blank and comment lines are counted too, so the number in an error matches the file's
        // own line number.
        ++number;
        if (line.empty() || line.starts_with('#'))
            continue;
        const auto refused = [&](const std::string &why) {
            return makeError(ErrorKind::Format, file + ":" + std::to_string(number) + ": " + why);
        };
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return refused("not a key=value line");
        const std::string key(trimmed(line.substr(0, eq)));
        const std::string value(trimmed(line.substr(eq + 1)));
        if (value.empty())
            return refused(key + " has no value");
        // Keys are compared after trimming, so "port=a" and " port = b" count as the same key set
        // twice.
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return refused(key + " is set twice");
        if (const std::string why = takeSetting(key, value, settings); !why.empty())
            return refused(why);
        seen.push_back(key);
    }
    return settings;
}

Expected<FileDefaults> readConfigFile(const std::string &path, std::string &note)
{
    if (path.empty())
        return FileDefaults{};
    const Expected<Bytes> read = readRegularFile(path, 64 * 1024);
    if (!read) {
        // A missing file stays silent. Any other read error goes into note, and the run still goes
        // on with empty defaults.
        if (read.error().kind != ErrorKind::NotFound)
            note = read.error().message + "; the config file is passed over";
        return FileDefaults{};
    }
    return parseConfigFile(*read, path);
}

}  // namespace cid::cli
