/*
 * Echoes the receive buffer to the watch window and empties it, freeing memory beyond 64 KiB.
 */
#include "link/trecdata.h"

namespace cid {

void Trecdata::showreceived()
{
    m_watch.setReply(blankedPadding(m_received));
}

void Trecdata::clearreceived()
{
    constexpr std::size_t kKeptCapacity = 64 * 1024;
    if (m_received.capacity() > kKeptCapacity)
        Bytes().swap(m_received);
    else
        m_received.clear();
}

}  // namespace cid
