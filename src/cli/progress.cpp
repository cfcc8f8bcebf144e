/*
 * Shows transfer progress on the stored stream. A repeated step is skipped, and an open bar gets
 * its line ended when the transfer's name changes. After that, each step prints one line or
 * redraws a 32-slot bar in place after a carriage return.
 */
#include "cli/progress.h"

namespace cid::cli {

namespace {
constexpr int kBarWidth = 32;
}

void ProgressReport::update(std::string_view what, int step, int total)
{
    if (m_style == Style::None || total <= 0)
        return;
    if (what == m_what && step == m_step)
        return;
    if (what != m_what)
        breakLine();
    m_what = what;
    m_step = step;
    if (m_style == Style::Lines) {
        m_err << what << ' ' << step << '/' << total << '\n' << std::flush;
        return;
    }
    // Step 3 of 8 fills 3*32/8 = 12 slots; a step at or past the total fills every slot.
    const int filled = step <= 0 ? 0 : step >= total ? kBarWidth : step * kBarWidth / total;
    m_err << '\r' << what << " [" << std::string(static_cast<std::size_t>(filled), '#')
          << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << step << '/'
          << total << std::flush;
    m_barOpen = true;
}

void ProgressReport::breakLine()
{
    if (m_barOpen)
        m_err << '\n' << std::flush;
    m_barOpen = false;
}

}  // namespace cid::cli
