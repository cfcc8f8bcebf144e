/*
 * Builds one line of JSON by concatenation, passing every text field through jsonQuoted. The
 * differences array appears only when the optional is set, and as an empty array when it is set
 * but holds nothing. The output key appears only when it is non-empty.
 */
#include "cli/report.h"

#include "cli/format.h"

namespace cid::cli {

std::string reportJson(const RunReport &r)
{
    std::string json = "{\"command\": " + jsonQuoted(r.command) + ", \"port\": " +
                       jsonQuoted(r.port) + ", \"model\": " + jsonQuoted(r.model) +
                       ", \"version\": " + jsonQuoted(r.version) +
                       ", \"imei\": " + jsonQuoted(r.imei) + ", \"result\": " +
                       jsonQuoted(r.result) + ", \"exit\": " + std::to_string(r.exitCode) +
                       ", \"duration_ms\": " + std::to_string(r.durationMs) +
                       ", \"message\": " + jsonQuoted(r.message) +
                       ", \"time\": " + jsonQuoted(r.time) + ", \"account\": " +
                       jsonQuoted(r.account) + ", \"file\": " + jsonQuoted(r.file) +
                       ", \"file_sha256\": " + jsonQuoted(r.fileSha256);
    if (r.differences) {
        json += ", \"differences\": [";
        bool first = true;
        for (const FieldDifference &d : *r.differences) {
            // `first` leaves out the comma before the first element only.
            json += std::string(first ? "" : ", ") + "{\"field\": " + jsonQuoted(d.field) +
                    ", \"unit\": " + jsonQuoted(d.unit) + ", \"profile\": " +
                    jsonQuoted(d.profile) + "}";
            first = false;
        }
        json += "]";
    }
    if (!r.output.empty())
        json += ", \"output\": " + jsonQuoted(r.output);
    return json + "}";
}

}  // namespace cid::cli
