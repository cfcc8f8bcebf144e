#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/codec.h"
#include "base/forms.h"

namespace cid {

// What the status bar shows, as the engine hands it over on each refresh.
struct ProgressState {
    std::uint8_t pendingcode = 0;
    std::uint8_t retrycount = 0;
    std::uint8_t areaindexLow = 0;  // the SMS entry being read, low byte
    std::uint8_t missingcount = 0;
    int entriesDone = 0;    // SMS entries written or cleared so far
    bool clearing = false;  // the SMS table is being cleared rather than written
    bool timerEnabled = false;
    BytesView received;  // the receive buffer as it stands
};

// The status bar's progress: panel 0 says what is being read, panel 1 shows the start of the
// last reply. Refreshed by the engine when it sends and on every tick.
class ttstatusbar {
public:
    ttstatusbar(StatusView &view, const Codec &codec) : m_view(view), m_codec(codec) {}

    void showprogress(const ProgressState &state);
    // A command ended: panel 0 no longer says what it was doing (what the line's counters
    // found, a gone line or a failed open stay), and panel 1 lets its last reply go.
    void showended();
    // Panel 0 says the line is gone; it stays until the next refresh (the next command).
    void showlinegone();
    // Panel 0 says why the port could not be opened; it stays until the next refresh (the next
    // command), or until a port opens.
    void showopenfailure(const std::string &utf8Text);
    void openworked();
    // Panel 0 says what the line's counters found ("Line: 3 framing errors: wrong speed or a
    // noisy cable?"). A command's progress takes its place while the command runs; with nothing
    // running it stays, until a port opens or the line is gone.
    void showlinetrouble(const std::string &utf8Text);

    const std::string &progresstext() const { return m_progresstext; }
    const Bytes &replytext() const { return m_replytext; }

private:
    StatusView &m_view;
    const Codec &m_codec;
    std::string m_progresstext;  // UTF-8: made of our own texts and numbers only
    bool m_showsOpenFailure = false;
    bool m_showsLineGone = false;
    std::string m_linetrouble;  // UTF-8: what panel 0 shows with nothing running
    Bytes m_replytext;
};

}  // namespace cid
