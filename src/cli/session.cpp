#include "cli/session.h"

#include "cli/format.h"
#include "protocol/codecs.h"
#include "protocol/constants.h"

namespace cid::cli {

namespace {
constexpr std::string_view kNoResponse = "No Response";
}

bool isConversionFailure(std::string_view message)
{
    // Built the same way the engine builds it, so both change together.
    const std::string sample = proto::notAnIntegerMessage("");
    const std::string_view prefix = std::string_view(sample).substr(0, sample.find('\''));
    const std::string_view suffix = std::string_view(sample).substr(sample.rfind('\''));
    return message.size() >= prefix.size() + 1 + suffix.size() && message.starts_with(prefix) &&
           message[prefix.size()] == '\'' && message.ends_with(suffix);
}

void Session::PrintingMessageBox::show(const std::string &utf8Text)
{
    shown.push_back(utf8Text);
    if (m_quiet)
        return;
    m_progress.breakLine();
    m_err << utf8Text << '\n' << std::flush;
}

Session::Session(Host &host, const Codec &codec, bool quiet)
    : m_host(host),
      m_codec(codec),
      m_progress(host.err, quiet                ? ProgressReport::Style::None
                           : host.errIsTerminal ? ProgressReport::Style::Bar
                                                : ProgressReport::Style::Lines),
      m_box(host.err, m_progress, quiet),
      m_link({host.post, host.timer, m_watch, m_linkView, m_box}),
      m_statusbar(m_forms, m_link.recdata(), m_link.tmr1(), codec),
      m_engine({m_link.comtest(), m_link.recdata(), m_link.tmr1(), m_forms, m_forms, m_forms,
                m_forms, m_box, m_statusbar, codec}),
      m_actions(m_engine, m_link.comtest(), m_forms, m_forms, m_forms)
{
    m_link.setReplyHandler(&m_engine);
    m_forms.onRefresh = [this] { refreshProgress(); };
    m_link.cm1().onRequestHangup = [this, quiet](TComm &) {
        if (m_hungUp)
            return;
        m_hungUp = true;
        if (!quiet) {
            m_progress.breakLine();
            m_host.err << "cidctl: the line hung up: the device is gone\n" << std::flush;
        }
    };
}

Session::~Session()
{
    close();
    // The timer outlives us (the host owns it): it must not tick into a dead link host.
    m_host.timer.setEnabled(false);
    m_host.timer.setTickHandler({});
    m_link.cm1().onRequestHangup = {};
    m_forms.onRefresh = {};
}

bool Session::open(const std::string &port, bool readVersion, std::string &why)
{
    if (readVersion)
        m_actions.btn_opencomClick(m_link.comtest(), port);
    else
        m_link.comtest().togglecom(port);
    if (m_link.comtest().iscomopen())
        return true;
    why = openFailure();
    return false;
}

std::string Session::openFailure()
{
    const Tcomtest &com = m_link.comtest();
    const std::string error = trimTrailingBlanks(com.lastOpenError());
    const std::string &reason = com.lastOpenReason();
    if (error.empty())
        return "the port connection refused it";
    return reason.empty() ? error : error + ": " + reason;
}

void Session::close()
{
    if (m_link.comtest().iscomopen())
        m_link.comtest().togglecom({});
}

WaitResult Session::run(const std::function<void()> &click, std::string_view completion,
                        int timeoutMs, const std::function<bool()> &endedSilently)
{
    const std::size_t mark = m_box.shown.size();
    const auto messageCame = [&] { return m_box.shown.size() > mark; };
    const auto silentEnd = [&] { return endedSilently && endedSilently(); };
    click();
    m_host.pump.runUntil([&] { return messageCame() || silentEnd(); }, timeoutMs);
    m_progress.breakLine();

    WaitResult result;
    if (messageCame()) {
        result.message = m_box.shown[mark];
        if (result.message == completion)
            result.outcome = Outcome::Completed;
        else if (result.message == kNoResponse)
            result.outcome = Outcome::NoResponse;
        else if (isConversionFailure(result.message))
            result.outcome = Outcome::Refused;
        else
            result.outcome = Outcome::Unexpected;
    } else if (silentEnd()) {
        result.outcome = Outcome::EndedSilently;
    } else if (m_host.pump.interrupted()) {
        result.outcome = Outcome::Interrupted;
    } else {
        result.outcome = Outcome::TimedOut;
    }
    return result;
}

void Session::idle(const std::function<bool()> &stop, int timeoutMs)
{
    m_host.pump.runUntil(stop, timeoutMs);
}

void Session::refreshProgress()
{
    switch (m_engine.pendingcode()) {
        case proto::kAreaRead:
            m_progress.update("sms read", m_engine.areacount(), proto::kAreaEntries);
            break;
        case proto::kAreaWrite:
            m_progress.update(m_engine.clearmode() ? "sms clear" : "sms write",
                              m_engine.areacount(), proto::kAreaEntries);
            break;
        default:
            break;
    }
}

}  // namespace cid::cli
