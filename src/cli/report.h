#pragma once

// What one run did to one unit, as a script reads it: `--json` prints it as one JSON object on
// one line. A parallel write prints one per unit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/outcome.h"

namespace cid::cli {

// One field that differs between the unit and a profile, named by the window's caption; the
// values are UTF-8, a secret's already masked.
struct FieldDifference {
    std::string field;
    std::string unit;
    std::string profile;
};

struct RunReport {
    std::string command;  // "info", "read", "write", …
    std::string port;
    // From the version read when the port opened; empty when it did not get that far.
    std::string model;
    std::string version;
    std::string imei;
    // How the run ended: the engine's outcome ("completed", "no response", "device refused"
    // …, see resultName), or what ended it before or after the engine ("port not opened",
    // "refused", "timed out", "interrupted", "not confirmed", "failed").
    std::string result;
    int exitCode = 0;
    std::int64_t durationMs = 0;
    // What cidctl said on stderr about the run, lines joined by "; "; empty when all went well.
    std::string message;
    // For a comparison: the fields that differ (empty when none); unset when nothing was compared.
    std::optional<std::vector<FieldDifference>> differences;
    // A read of one of several units: the file its profile went to; empty otherwise.
    std::string output;
    // When the run started (UTC, ISO 8601); the account number a write sent (empty when none);
    // the file the run read or wrote and the SHA-256 of its content (empty when none).
    std::string time;
    std::string account;
    std::string file;
    std::string fileSha256;
};

// The report as one JSON object, without a line end. Keys: command, port, model, version, imei,
// result, exit, duration_ms, message, time, account, file, file_sha256, differences
// ([{field, unit, profile}]) when compared, and output when the report names a file the run
// wrote.
std::string reportJson(const RunReport &report);

}  // namespace cid::cli
