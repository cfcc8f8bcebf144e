#include "link/trecdata.h"

namespace cid {

void Trecdata::showreceived()
{
    Bytes shown = m_received;
    for (char &c : shown) {
        if (c == '\0' || c == '\xFF')
            c = ' ';
    }
    m_watch.setReply(shown);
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
