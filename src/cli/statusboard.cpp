#include "cli/statusboard.h"

#include <algorithm>

#include "cli/format.h"

namespace cid::cli {

StatusBoard::StatusBoard(std::ostream &err, bool terminal, std::vector<std::string> ports,
                         std::size_t columns, std::size_t rows)
    : m_err(err),
      m_terminal(terminal),
      m_ports(std::move(ports)),
      m_texts(m_ports.size()),
      m_drawn(m_ports.size()),
      m_columns(columns),
      m_rows(rows)
{
    for (const std::string &port : m_ports)
        m_portWidth = std::max(m_portWidth, port.size());
}

void StatusBoard::set(std::size_t unit, const std::string &text)
{
    if (unit < m_texts.size())
        m_texts[unit] = text;
}

std::string_view StatusBoard::phaseOf(std::string_view text)
{
    // " 12/64" at the end: a step of a transfer.
    const std::size_t blank = text.rfind(' ');
    if (blank == std::string_view::npos)
        return text;
    const std::string_view count = text.substr(blank + 1);
    const std::size_t slash = count.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == count.size())
        return text;
    const auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(count.substr(0, slash)) || !digits(count.substr(slash + 1)))
        return text;
    return text.substr(0, blank);
}

std::vector<std::string> StatusBoard::terminalLines() const
{
    const auto line = [&](std::size_t i) {
        std::string padded = m_ports[i];
        padded.resize(m_portWidth, ' ');
        return padded + "  " + m_texts[i];
    };
    std::vector<std::string> lines;
    // The cursor needs a row of its own below the lines, or the way back up falls short.
    if (m_rows == 0 || m_texts.size() < m_rows) {
        for (std::size_t i = 0; i < m_texts.size(); ++i)
            lines.push_back(line(i));
        return lines;
    }
    std::size_t done = 0, failed = 0;
    std::vector<std::size_t> shown;  // failed first, then the ones still running
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        if (m_texts[i] == "done" || m_texts[i] == "differs") {
            ++done;
        } else if (m_texts[i].starts_with("failed")) {
            ++failed;
            shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(failed - 1), i);
        } else {
            shown.push_back(i);
        }
    }
    const std::size_t running = m_texts.size() - done - failed;
    lines.push_back(std::to_string(done) + " done, " + std::to_string(failed) + " failed, " +
                    std::to_string(running) + " running");
    // Always as many lines: the same way back up each time, and nothing left of a longer list.
    const std::size_t room = m_rows >= 3 ? m_rows - 2 : 0;
    for (std::size_t k = 0; k < shown.size() && k < room; ++k) {
        if (k + 1 == room && shown.size() > room) {
            lines.push_back("... and " + std::to_string(shown.size() - k) + " more");
            break;
        }
        lines.push_back(line(shown[k]));
    }
    lines.resize(1 + room);
    return lines;
}

void StatusBoard::draw()
{
    const auto line = [&](std::size_t i) {
        std::string padded = m_ports[i];
        padded.resize(m_portWidth, ' ');
        return padded + "  " + m_texts[i];
    };
    if (!m_terminal) {
        for (std::size_t i = 0; i < m_texts.size(); ++i) {
            if (m_texts[i].empty() || phaseOf(m_texts[i]) == phaseOf(m_drawn[i]))
                continue;
            m_err << line(i) << '\n';
            m_drawn[i] = m_texts[i];
        }
        m_err.flush();
        return;
    }
    if (m_shown && m_drawn == m_texts)
        return;
    // Back up over the lines drawn before, then each line afresh (the old text cleared).
    if (m_shown && m_lines > 0)
        m_err << "\x1b[" << m_lines << 'A';
    const std::vector<std::string> lines = terminalLines();
    // A reason may quote the device. A line is cut short of the last column (a character is
    // never split; one takes at least a byte, so bytes never undercount the columns).
    for (const std::string &each : lines) {
        std::string text = terminalSafe(each);
        if (m_columns > 1 && text.size() > m_columns - 1) {
            std::size_t cut = m_columns - 1;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
            text.resize(cut);
        }
        m_err << "\r\x1b[2K" << text << '\n';
    }
    m_err.flush();
    m_drawn = m_texts;
    m_lines = lines.size();
    m_shown = true;
}

}  // namespace cid::cli
