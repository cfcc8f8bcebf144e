#pragma once

// Progress of the 64-entry transfers on stderr: a bar redrawn in place on a terminal, one line
// per step when stderr goes to a file or a pipe (a log then shows how far a transfer got), and
// nothing when quiet.

#include <ostream>
#include <string>
#include <string_view>

namespace cid::cli {

// Draws a transfer's steps in the style stderr calls for.
class ProgressReport {
public:
    enum class Style { Bar, Lines, None };

    ProgressReport(std::ostream &err, Style style) : m_err(err), m_style(style) {}

    // Step `step` of `total` of the transfer `what` ("sms read") is under way. The same step
    // again (a resend, a refresh) shows nothing new.
    void update(std::string_view what, int step, int total);
    // Ends a bar's line, so whatever is printed next starts on a line of its own. The bar is
    // drawn again at the next step.
    void breakLine();

private:
    std::ostream &m_err;
    Style m_style;
    std::string m_what;
    int m_step = -1;
    bool m_barOpen = false;
};

}  // namespace cid::cli
