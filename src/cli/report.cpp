#include "cli/report.h"

#include "cli/format.h"

namespace cid::cli {

std::string_view resultName(Result result)
{
    switch (result) {
        case Result::Completed:
            return "completed";
        case Result::NoResponse:
            return "no response";
        case Result::NotOpen:
            return "not open";
        case Result::InputRefused:
            return "input refused";
        case Result::Replaced:
            return "replaced";
        case Result::DeviceRefused:
            return "device refused";
        case Result::Stopped:
            return "stopped";
        case Result::WrongAnswer:
            return "wrong answer";
        case Result::NotStored:
            return "not stored";
    }
    return "failed";
}

std::string reportJson(const RunReport &r)
{
    std::string json = "{\"command\": " + jsonQuoted(r.command) + ", \"port\": " +
                       jsonQuoted(r.port) + ", \"model\": " + jsonQuoted(r.model) +
                       ", \"version\": " + jsonQuoted(r.version) +
                       ", \"imei\": " + jsonQuoted(r.imei) + ", \"result\": " +
                       jsonQuoted(r.result) + ", \"exit\": " + std::to_string(r.exitCode) +
                       ", \"duration_ms\": " + std::to_string(r.durationMs) +
                       ", \"message\": " + jsonQuoted(r.message);
    if (r.differences) {
        json += ", \"differences\": [";
        bool first = true;
        for (const FieldDifference &d : *r.differences) {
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
