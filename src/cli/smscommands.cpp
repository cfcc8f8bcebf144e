/*
 * Clears, exports and imports the device's SMS table for Run. Each command opens the port with
 * start() and returns at once with its status when that fails. The device work then runs on the
 * session's actions within m_limits.transferMs. Export reads the table into the session's forms
 * and closes the port before turning them into CSV. Import parses and checks the whole file in
 * scratch forms before start(), then copies the table into the session's forms and writes it.
 */
#include "cli/run.h"
#include "cli/exitstatus.h"
#include "cli/inputs.h"
#include "profile/smscsv.h"
#include "protocol/grid.h"
#include "base/unitlimits.h"

namespace cid::cli {

int Run::smsClear()
{
    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    const WaitResult r = s.run([&] { s.actions().clearSmsTable(); }, m_limits.transferMs);
    // The WaitResult is kept, not passed through perform(), so failure() can word the status from
    // it before the report on the table.
    if (!r.completed()) {
        const int status = failure(r, "SMS table clear", m_limits.transferMs);
        sayWhatTheTableHolds(false, TableWork::Cleared);
        return status;
    }
    return confirmed("SMS table clear");
}

int Run::smsExport()
{
    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    if (auto failed =
            perform([&] { s.actions().readSmsTable(); }, "SMS table read", m_limits.transferMs))
        return *failed;
    // The CSV is built from the forms the read filled, so the port is no longer needed here.
    s.close();
    const std::string csv = profile::smsTableToCsv(profile::smsTableOf(s.forms()), m_codec);
    return output(m_options.bom ? std::string(profile::kUtf8ByteOrderMark) + csv : csv);
}

// The whole file is checked before the port is opened: a refused line sends nothing at all.
int Run::smsImport()
{
    const std::string file = inputName(m_options.profileFile);
    Bytes content;
    if (auto failed = readInputFile(content))
        return *failed;
    profile::CsvFormat format;
    const auto table = profile::smsTableFromCsv(content, m_codec, &format);
    // Said before any refusal of the content: a file read in the wrong encoding explains it.
    if (!format.encoding.empty() && !m_options.quiet)
        note(profile::csvFormatText(file, format));
    if (!table) {
        const profile::CsvRefusal &refused = table.error();
        say(file + " refused: " +
            (refused.line > 0 ? "line " + std::to_string(refused.line) + ": " : std::string()) +
            refused.message + "; nothing was sent");
        return kExitRefused;
    }
    {
        // Scratch forms let checkSmsCells judge the table as putSmsTable would lay it out, with no
        // session open yet.
        HeadlessForms scratch;
        profile::putSmsTable(*table, scratch);
        std::vector<std::string> reasons;
        for (const InputProblem &p : checkSmsCells(scratch))
            reasons.push_back(p.message());
        sayRefused(file, reasons, "nothing was sent");
        if (!reasons.empty())
            return kExitRefused;
    }

    if (auto failed = start())
        return *failed;
    Session &s = *m_session;
    profile::putSmsTable(*table, s.forms());
    if (auto failed =
            perform([&] { s.actions().writeSmsTable(); }, "SMS table write", m_limits.transferMs)) {
        sayWhatTheTableHolds(false, TableWork::Written);
        return *failed;
    }
    return confirmed("SMS table write");
}

}  // namespace cid::cli
