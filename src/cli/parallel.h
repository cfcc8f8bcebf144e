#pragma once

// `cidctl write` to many units at once: one worker thread per unit, each running the very write
// a single run does, on event seams of its own that the host makes in that thread. The profile
// and the account numbers are checked once, before any port is opened. The main thread draws a
// status line per unit and, at the end, a table of the results.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/session.h"

namespace cid::cli {

// The account numbers of an --accounts file, by the unit's IMEI and by its port, each as the
// account box holds it.
struct AccountsTable {
    bool ok = false;
    int line = 0;       // where the file was refused (0: not a line's fault)
    std::string error;  // why, in English
    std::map<std::string, std::string> byImei;
    std::map<std::string, std::string> byPort;

    // The account number for the unit with this IMEI on this port; the IMEI wins, as it names
    // the unit itself. Nothing when the file lists neither.
    std::optional<std::string> accountFor(const std::string &imei, const std::string &port) const;
};

// Reads an --accounts file: UTF-8 CSV (a byte order mark is skipped), a header row naming the
// column account and one or both of imei and port (no others, in any order), then a row per
// unit giving its account number and either its IMEI or its port. Blank rows are skipped. A
// row is refused with its line number when the account number is not 1 to 4 of 0-9 and B-F,
// when it gives neither or both of IMEI and port, or when it names a unit listed before.
AccountsTable readAccountsCsv(std::string_view content);

// Whether the options ask for the write to several units (several -p, --all-ports or
// --accounts).
bool isParallelWrite(const Options &options);

// Runs it; returns the exit status: 0 when every unit is done, else the first failed unit's
// status in the order of the ports. With --json a report per unit (one JSON object a line, in
// the order of the ports) takes the table's place.
int runParallelWrite(const Options &options, Host &host);

// One unit's write as a single `write` does it, for the parallel write. The profile has been
// checked by checkWriteInputs().
using AccountFor =
    std::function<std::optional<std::string>(const std::string &imei, const std::string &port)>;
std::optional<int> checkWriteInputs(Host &host, const Options &options, Bytes &content,
                                    std::optional<std::string> &account);
// `report` is filled in with how it went, as --json shows it.
int writeUnit(Host &host, const Options &options, const std::string &port, BytesView content,
              const AccountFor &accountFor, RunReport &report);

// The status lines of a parallel write, drawn on err: on a terminal every line in place (the
// cursor goes back up over them), otherwise a line when a unit's phase changes, not at every
// entry of a transfer. Main thread only.
class StatusBoard {
public:
    // `columns`: the terminal's width, to which each line is cut so that none wraps (a wrapped
    // line would throw off the way back up); 0 when not known.
    StatusBoard(std::ostream &err, bool terminal, std::vector<std::string> ports,
                std::size_t columns = 0);

    // Unit `unit` now shows `text`; nothing is drawn until draw().
    void set(std::size_t unit, const std::string &text);
    // Draws what changed since the last call.
    void draw();

    // "sms write 12/64" without its count: the phase a line belongs to.
    static std::string_view phaseOf(std::string_view text);

private:
    std::ostream &m_err;
    bool m_terminal;
    std::vector<std::string> m_ports;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_drawn;  // what the lines showed when last drawn
    std::size_t m_columns;
    std::size_t m_portWidth = 0;
    bool m_shown = false;  // terminal: the lines are on the screen
};

}  // namespace cid::cli
