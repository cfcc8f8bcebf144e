#include "protocol/statusbar.h"

#include "base/translate.h"
#include "protocol/codecs.h"
#include "protocol/constants.h"

namespace cid {

void ttstatusbar::showprogress(const ProgressState &state)
{
    m_showsOpenFailure = false;
    m_showsLineGone = false;
    // Every command says what it is doing, so that no earlier command's text stands beside it.
    const std::string written = fillArguments(
        "%1/%2", {std::to_string(state.entriesDone), std::to_string(proto::kAreaEntries)});
    switch (state.pendingcode) {
        case proto::kAreaRead:
        case proto::kAreaReadStart:
            m_progresstext = fillArguments(
                translate("cid::StatusBar", "Reading Area    Current Area：%1    Missing：%2"),
                {std::to_string(state.areaindexLow), std::to_string(state.missingcount)});
            break;
        case proto::kVersionRead:
            m_progresstext = translate("cid::StatusBar", "Reading Version");
            break;
        case proto::kSettingsRead:
            m_progresstext = translate("cid::StatusBar", "Reading settings");
            break;
        case proto::kSettingsWrite:
            m_progresstext = translate("cid::StatusBar", "Writing settings");
            break;
        case proto::kAreaWrite:
        case proto::kAreaWriteStart:
        case proto::kAreaClearStart:
            m_progresstext =
                state.clearing || state.pendingcode == proto::kAreaClearStart
                    ? fillArguments(translate("cid::StatusBar", "Clearing SMS table    %1"),
                                    {written})
                    : fillArguments(translate("cid::StatusBar", "Writing SMS table    %1"),
                                    {written});
            break;
        case proto::kFactoryReset:
            m_progresstext = translate("cid::StatusBar", "Restoring factory defaults");
            break;
        case proto::kNone:
            m_progresstext = m_linetrouble;
            break;
        default:
            break;  // the panel keeps what it showed
    }
    m_view.setProgressPanel(m_progresstext);

    // While the settings read waits, the buffer begins with the record the page is about to
    // take: its secrets show masked here as they do in their boxes.
    const Bytes masked = state.pendingcode == proto::kSettingsRead
                             ? proto::maskSettingsSecrets(state.received)
                             : Bytes(state.received);
    const BytesView received = masked;
    const Bytes head(received.substr(0, m_codec.charEnd(received, proto::kReplyPanelChars)));
    m_replytext.clear();
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\r' && i + 1 < head.size() && head[i + 1] == '\n') {
            m_replytext.push_back(' ');
            ++i;
        } else {
            m_replytext.push_back(head[i]);
        }
    }
    m_view.setReplyPanel(m_replytext);

    m_view.setTimeLabel(std::to_string(state.retrycount));
    m_view.setTrueLabel(state.timerEnabled ? "1" : "0");
}

void ttstatusbar::showended()
{
    // The reply of a command that has ended is no news: it goes with the command.
    m_replytext.clear();
    m_view.setReplyPanel(m_replytext);
    if (m_showsOpenFailure || m_showsLineGone)
        return;
    m_progresstext = m_linetrouble;
    m_view.setProgressPanel(m_progresstext);
}

void ttstatusbar::showlinegone()
{
    m_progresstext = translate("cid::StatusBar",
                               "The line is gone: the adapter was unplugged or the unit lost "
                               "power. Plug it in and press Open Com.");
    m_showsOpenFailure = false;
    m_showsLineGone = true;
    m_linetrouble.clear();
    m_view.setProgressPanel(m_progresstext);
}

void ttstatusbar::showopenfailure(const std::string &utf8Text)
{
    m_progresstext = utf8Text;
    m_showsOpenFailure = true;
    m_showsLineGone = false;
    m_view.setProgressPanel(m_progresstext);
}

void ttstatusbar::openworked()
{
    // An open from the watch window starts no command: the old reason must not stay behind
    // beside a port that is open now.
    // Nor must an earlier line's trouble.
    if (!m_showsOpenFailure && !m_showsLineGone && m_linetrouble.empty())
        return;
    m_showsOpenFailure = false;
    m_showsLineGone = false;
    m_linetrouble.clear();
    m_progresstext.clear();
    m_view.setProgressPanel(m_progresstext);
}

void ttstatusbar::showlinetrouble(const std::string &utf8Text)
{
    m_linetrouble = fillArguments(translate("cid::StatusBar", "Line: %1"), {utf8Text});
    m_progresstext = m_linetrouble;
    m_showsOpenFailure = false;
    m_showsLineGone = false;
    m_view.setProgressPanel(m_progresstext);
}

}  // namespace cid
