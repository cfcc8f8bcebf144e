#pragma once

#include <string>

#include "base/bytes.h"
#include "base/codec.h"
#include "base/forms.h"
#include "base/seams.h"
#include "link/trecdata.h"

namespace cid {

class tareac;

// The status bar's progress: panel 0 says what is being read, panel 1 shows the start of the
// last reply. Refreshed by the engine when it sends and on every tick.
class ttstatusbar {
public:
    ttstatusbar(StatusView &view, const Trecdata &recdata, const ReplyTimer &timer,
                const Codec &codec)
        : m_view(view), m_recdata(recdata), m_timer(timer), m_codec(codec)
    {
    }

    // The engine whose state the refresh shows; set once, when the engine is made.
    void attach(const tareac *engine) { m_engine = engine; }
    void showprogress();

    const std::string &progresstext() const { return m_progresstext; }
    const Bytes &replytext() const { return m_replytext; }

private:
    StatusView &m_view;
    const Trecdata &m_recdata;
    const ReplyTimer &m_timer;
    const Codec &m_codec;
    const tareac *m_engine = nullptr;
    std::string m_progresstext;  // UTF-8: made of our own texts and numbers only
    Bytes m_replytext;
};

}  // namespace cid
