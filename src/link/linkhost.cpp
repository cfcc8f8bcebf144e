#include "link/linkhost.h"

namespace cid {

LinkHost::LinkHost(const Seams &seams, const SysApi &sys)
    : m_timer(seams.timer),
      m_watch(seams.watch),
      m_cm1(seams.post, sys),
      m_recdata(seams.watch),
      m_comtest(m_cm1, seams.linkView, seams.messageBox, seams.watch)
{
    m_timer.setEnabled(false);
    m_timer.setInterval(100);
    m_timer.setTickHandler([this] { tmr1Timer(); });

    m_cm1.setCommName("COM1");
    LineSettings line;
    line.baudRate = 115200;
    line.byteSize = TByteSize::_8;
    line.parity = TParity::None;
    line.stopBits = TStopBits::_1;
    line.xonLimit = 500;
    line.xoffLimit = 500;
    line.xonChar = 0x11;
    line.xoffChar = 0x13;
    line.replacedChar = 0x00;
    (void)m_cm1.setLineSettings(line);  // the port is closed: stored, checked at open
    m_cm1.setReadTiming({100, 0, 0});
    m_cm1.onReceiveData = [this](TComm &sender, const std::uint8_t *buffer, std::uint16_t length) {
        cm1ReceiveData(sender, buffer, length);
    };
    m_cm1.onReceiveReads = [this](TComm &sender, const ReceivedReads &reads) {
        cm1ReceiveReads(sender, reads);
    };

    m_cm1.onWriteFailed = [this](TComm &, const WriteFailure &failure) {
        if (m_tap && !failure.unsent.empty())
            m_tap->notSent(failure.unsent);
        if (onWriteFailed)
            onWriteFailed(failure.error);
    };
    m_cm1.onLineEvents = [this](TComm &, const LineCounts &changes) {
        m_lineCounts += changes;
        if (m_tap)
            m_tap->lineEvents(changes);
        if (onLineEvents)
            onLineEvents(changes, m_lineCounts);
    };

    m_recdata.setCollectms(100);
}

LinkHost::~LinkHost()
{
    m_timer.setEnabled(false);
    m_timer.setTickHandler({});
}

void LinkHost::cm1ReceiveData(TComm &, const std::uint8_t *buffer, std::uint16_t length)
{
    if (length == 0)
        return;
    // Only the first byte counts: with one byte per read, every notice holds exactly one.
    const char byte = static_cast<char>(buffer[0]);
    if (m_tap)
        m_tap->received(BytesView(&byte, 1));
    if (m_watch.hexDisplay())
        m_recdata.setLastitem(toHexDigits(BytesView(&byte, 1)));
    else
        m_recdata.setLastitem(Bytes(1, byte));
    m_recdata.logitem();
    m_recdata.appenditem();
    m_cm1.setReceiveBacklog(m_recdata.received().size());
    handOver(BytesView(&byte, 1));
}

void LinkHost::cm1ReceiveReads(TComm &, const ReceivedReads &reads)
{
    if (reads.empty())
        return;
    // Only the first byte of each read counts, as above.
    Bytes firsts;
    BytesView bytes = reads.bytes();
    if (!reads.singleBytes()) {
        firsts.reserve(reads.count());
        for (std::size_t i = 0; i < reads.count(); ++i)
            firsts.push_back(reads.read(i).front());
        bytes = firsts;
    }
    if (m_tap)
        m_tap->received(bytes);
    // The items of all bytes back to back are what one item per byte appends; the last one
    // stays as the most recent item. The timer is set as the first byte sets it: the values
    // later bytes set again change nothing.
    const BytesView last = bytes.substr(bytes.size() - 1);
    if (m_watch.hexDisplay()) {
        const Bytes items = toHexDigits(bytes);
        m_recdata.setLastitem(toHexDigits(last));
        m_watch.appendLog(items);
        m_recdata.appenditems(items);
    } else {
        m_recdata.setLastitem(Bytes(last));
        m_watch.appendLog(bytes);
        m_recdata.appenditems(bytes);
    }
    m_cm1.setReceiveBacklog(m_recdata.received().size());
    handOver(bytes);
}

void LinkHost::handOver(BytesView bytes)
{
    if (m_handler && m_handler->received(bytes))
        return;
    // Nobody owns the timer: a batch is looked at one collect window after its first byte.
    m_timer.setEnabled(true);
    m_timer.setInterval(m_recdata.collectms());
}

void LinkHost::tmr1Timer()
{
    m_timer.setEnabled(false);
    if (m_handler)
        m_handler->checkreply();
    m_recdata.showreceived();
    m_recdata.clearreceived();
    m_cm1.setReceiveBacklog(0);
}

}  // namespace cid
