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

}  // namespace cid
