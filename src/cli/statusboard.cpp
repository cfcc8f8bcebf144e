#include "cli/statusboard.h"

#include <algorithm>

#include "cli/format.h"

namespace cid::cli {

StatusBoard::StatusBoard(std::ostream &err, bool terminal, std::vector<std::string> ports,
                         std::size_t columns)
    : m_err(err),
      m_terminal(terminal),
      m_ports(std::move(ports)),
      m_texts(m_ports.size()),
      m_drawn(m_ports.size()),
      m_columns(columns)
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
    if (m_shown && !m_texts.empty())
        m_err << "\x1b[" << m_texts.size() << 'A';
    // A reason may quote the device. A line is cut short of the last column (a character is
    // never split; one takes at least a byte, so bytes never undercount the columns).
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        std::string text = terminalSafe(line(i));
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
    m_shown = true;
}

}  // namespace cid::cli
