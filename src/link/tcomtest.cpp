/*
 * Drives the serial link's open state and the writes that depend on it. togglecom opens or closes
 * the port and updates the caption, the picture and the tap. A failed open is closed again and
 * diagnosed through openFailed. Every send goes through writeAll, which splits text into blocks
 * the component takes. m_opened is 1 only after OpenPort succeeded, and each send checks that
 * value.
 */
#include "link/tcomtest.h"
#include "base/translate.h"

#include <algorithm>

#include "link/hexparse.h"

namespace cid {

// Shared by all three close paths; only the caption differs: "open com" after a user close, "Open
// Com" after a failed open or a hang-up.
void Tcomtest::markClosed(const std::string &caption)
{
    m_opened = 0;
    m_view.setOpenCaption(caption);
    m_view.showLinkPicture(LinkPicture::Closed);
}

void Tcomtest::togglecom(BytesView name)
{
    // Closing never reads the name; the tap hears closed(false) here and closed(true) from
    // linegone.
    if (m_opened != 0) {
        m_comm.ClosePort();
        markClosed(translate("cid::Link", "open com"));
        if (m_tap)
            m_tap->closed(false);
        return;
    }
    const Bytes port = trimControl(name);
    if (port.empty()) {
        m_box.show(translate("cid::Link", "no find com"));
        return;
    }
    m_comm.setCommName(port);
    // Cleared before the attempt so that a successful open leaves lastOpenFailure empty.
    m_lastOpenFailure.reset();
    m_lastOpen = m_comm.OpenPort();
    if (!m_lastOpen) {
        openFailed(m_lastOpen.error());
        return;
    }
    // Set only once OpenPort has reported success.
    m_opened = 1;
    if (m_tap)
        m_tap->opened(m_comm.portPath());
    m_view.setOpenCaption(translate("cid::Link", "Close Com"));
    m_view.showLinkPicture(LinkPicture::Open);
    if (onOpenTried)
        onOpenTried(nullptr);
}

void Tcomtest::openFailed(const Error &error)
{
    const std::string path = m_comm.portPath();
    // Closed before the diagnosis, so that our own half-open descriptor is not taken for
    // another program holding the port.
    m_comm.ClosePort();
    markClosed(translate("cid::Link", "Open Com"));
    m_lastOpenFailure = diagnoseOpenFailure(path, error, m_procRoot);
    // The pointer refers to m_lastOpenFailure and stays valid until the next open attempt resets
    // it.
    if (onOpenTried)
        onOpenTried(&*m_lastOpenFailure);
}

void Tcomtest::linegone()
{
    // A hang-up while already closed does nothing, so the tap is never told of a second close.
    if (m_opened == 0)
        return;
    m_comm.ClosePort();
    markClosed(translate("cid::Link", "Open Com"));
    if (m_tap)
        m_tap->closed(true);
}

void Tcomtest::writeAll(BytesView bytes)
{
    // Example: 150000 bytes go as 65535, 65535 and 18930. If the second write fails, queued is
    // 65535; the tap hears those as sent and the other 84465 as not sent.
    constexpr std::size_t kMaxBlock = 0xFFFF;
    std::size_t queued = 0;
    // Empty input writes nothing and tells the tap nothing.
    while (queued < bytes.size()) {
        const std::size_t count = std::min(kMaxBlock, bytes.size() - queued);
        if (!m_comm.WriteBytes(reinterpret_cast<const std::uint8_t *>(bytes.data() + queued),
                               static_cast<std::uint16_t>(count)))
            break;
        queued += count;
    }
    if (!m_tap)
        return;
    if (queued > 0)
        m_tap->sent(bytes.substr(0, queued));
    if (queued < bytes.size())
        m_tap->notSent(bytes.substr(queued));
}

void Tcomtest::senddevice(BytesView text)
{
    if (m_opened != 1) {
        m_box.show(translate("cid::Link", "No Device！"));  // a full-width exclamation mark
        return;
    }
    writeAll(text);
}

void Tcomtest::sendpending()
{
    if (m_opened != 1) {
        m_box.show(translate("cid::Link", "not open"));
        return;
    }
    writeAll(m_pendingtext);
}

void Tcomtest::sendpendinghex()
{
    // The text is parsed before the open check, so a nullopt reports the length limit and sends
    // nothing even when the port is closed.
    const std::optional<Bytes> bytes = parseHexPairs(m_pendingtext);
    if (!bytes) {
        m_box.show(fillArguments(
            translate("cid::Link",
                      "hex text too long: at most %1 bytes can be sent at once; nothing was sent"),
            {std::to_string(kHexSendLimit)}));
        return;
    }
    if (m_opened != 1) {
        m_box.show(translate("cid::Link", "no open"));
        return;
    }
    writeAll(*bytes);
}

}  // namespace cid
