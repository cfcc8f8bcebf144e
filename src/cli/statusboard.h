#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cid::cli {

// The status lines of a parallel write, drawn on err: on a terminal every line in place (the
// cursor goes back up over them), otherwise a line when a unit's phase changes, not at every
// entry of a transfer. Main thread only.
class StatusBoard {
public:
    // `columns`: the terminal's width, to which each line is cut so that none wraps (a wrapped
    // line would throw off the way back up); 0 when not known. `rows`: its height. With more
    // units than it has rows, a summary line ("12 done, 2 failed, 2 running") and the units
    // that did not end well or still run take their place; 0 when not known.
    StatusBoard(std::ostream &err, bool terminal, std::vector<std::string> ports,
                std::size_t columns = 0, std::size_t rows = 0);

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
    std::size_t m_rows;
    std::size_t m_portWidth = 0;
    bool m_shown = false;     // terminal: the lines are on the screen
    std::size_t m_lines = 0;  // terminal: how many lines the last drawing took

    // The lines a terminal shows: one per unit, or the summary when they would not fit.
    std::vector<std::string> terminalLines() const;
};

}  // namespace cid::cli
