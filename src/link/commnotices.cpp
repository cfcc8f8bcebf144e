#include "link/commnotices.h"

#include <unistd.h>

#include <cstring>

#include "base/translate.h"

namespace cid {

namespace detail {

void CommShared::wakeIfRoom()
{
    if (roomEvent >= 0 && queued() < kReceiveLowWater && readerHeld.exchange(false)) {
        const std::uint64_t one = 1;
        (void)!::write(roomEvent, &one, sizeof one);
    }
}

namespace {

// Raises the owner's handler for one notice that carries no received data, when it has one.
// The write failure's text is made here, on the main thread, where the translation lives.
void dispatchNotice(TComm &owner, PendingNotice &notice)
{
    switch (notice.code) {
        case Notice::ReceiveData:
            break;
        case Notice::LineEvents:
            if (owner.onLineEvents)
                owner.onLineEvents(owner, notice.counts);
            break;
        case Notice::WriteFailed:
            if (owner.onWriteFailed) {
                const WriteFailure failure{
                    makeError(ErrorKind::Io,
                              fillArguments(translate("cid::Link", "Writing to %1 failed: %2"),
                                            {owner.portPath(), std::strerror(notice.sysErrno)}),
                              notice.sysErrno),
                    std::move(notice.unsent)};
                owner.onWriteFailed(owner, failure);
            }
            break;
        case Notice::RequestHangup:
            if (owner.onRequestHangup)
                owner.onRequestHangup(owner);
            break;
        case Notice::SendDataEmpty:
            if (owner.onSendDataEmpty)
                owner.onSendDataEmpty(owner);
            break;
    }
}

// Hands the queued notices to the owner on the main thread, oldest first. Each handler call
// takes its item off the queue first, so a handler that runs a nested event loop (and with it
// this function again) finds the queue where it left it, and the order holds.
void runNotices(CommTarget &target)
{
    while (!target.queue.empty()) {
        PendingNotice &front = target.queue.front();
        TComm *owner = target.owner;
        if (front.code != Notice::ReceiveData) {
            PendingNotice item = std::move(front);
            target.queue.pop_front();
            if (owner)
                dispatchNotice(*owner, item);
            continue;
        }
        if (!owner || owner->onReceiveReads || !owner->onReceiveData) {
            PendingNotice item = std::move(front);
            target.queue.pop_front();
            ReceivedReads rest;
            if (item.next == 0) {
                rest = std::move(item.reads);
            } else {
                for (std::size_t i = item.next; i < item.reads.count(); ++i)
                    rest.add(item.reads.read(i));
            }
            item.shared->taken(rest.bytes().size());
            if (owner && owner->onReceiveReads && !rest.empty())
                owner->onReceiveReads(*owner, rest);
            continue;
        }
        const Bytes read(front.reads.read(front.next++));
        const std::shared_ptr<CommShared> shared = front.shared;
        if (front.next == front.reads.count())
            target.queue.pop_front();
        shared->taken(read.size());
        owner->onReceiveData(*owner, reinterpret_cast<const std::uint8_t *>(read.data()),
                             static_cast<std::uint16_t>(read.size()));
    }
}

}  // namespace

NoticePoster noticePoster(MainThreadPost &post, std::shared_ptr<CommTarget> target,
                          std::shared_ptr<CommShared> shared)
{
    return [&post, target = std::move(target), shared = std::move(shared)](PendingNotice item) {
        if (item.code == Notice::ReceiveData)
            shared->handedOver.fetch_add(item.reads.bytes().size());
        item.shared = shared;
        post.post([target, item = std::move(item)]() mutable {
            target->queue.push_back(std::move(item));
            runNotices(*target);
        });
    };
}

}  // namespace detail

void ReceivedReads::add(BytesView read)
{
    if (m_ends.empty() && read.size() != 1) {
        // The first read of another length: from here on every read's end is kept.
        m_ends.reserve(m_bytes.size() + 1);
        for (std::size_t i = 1; i <= m_bytes.size(); ++i)
            m_ends.push_back(static_cast<std::uint32_t>(i));
    }
    m_bytes.append(read);
    if (!m_ends.empty() || read.size() != 1)
        m_ends.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

BytesView ReceivedReads::read(std::size_t index) const
{
    if (m_ends.empty())
        return BytesView(m_bytes).substr(index, 1);
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return BytesView(m_bytes).substr(begin, m_ends[index] - begin);
}

}  // namespace cid
