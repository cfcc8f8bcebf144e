#pragma once

// In-memory stand-ins for the views and the message box, recording what they were told.

#include <functional>
#include <string>
#include <vector>

#include "base/seams.h"
#include "base/translate.h"

namespace cid::test {

// While it lives, every text the program translates comes back marked "<source>", so a test sees
// which texts went through the translations.
struct MarkedTranslations {
    MarkedTranslations()
    {
        setTranslationBackend(
            [](const char *, const char *source) { return "<" + std::string(source) + ">"; });
    }
    ~MarkedTranslations() { setTranslationBackend({}); }
    MarkedTranslations(const MarkedTranslations &) = delete;
    MarkedTranslations &operator=(const MarkedTranslations &) = delete;
};

class RecordingMessageBox : public MessageBox {
public:
    void show(const std::string &utf8Text) override
    {
        shown.push_back(utf8Text);
        if (whileOpen)
            whileOpen(utf8Text);  // e.g. run the virtual clock while the box is "open"
    }
    bool confirm(const std::string &utf8Question) override
    {
        asked.push_back(utf8Question);
        return answer;
    }
    std::vector<std::string> shown;
    std::function<void(const std::string &)> whileOpen;
    std::vector<std::string> asked;
    bool answer = false;  // what every question is answered with
};

class RecordingWatchView : public WatchView {
public:
    bool hexDisplay() const override { return hex; }
    void appendLog(BytesView text) override { log.append(text); }
    void setReply(BytesView text) override { reply = Bytes(text); }
    void setEcho(BytesView text) override { echo = Bytes(text); }

    bool hex = false;
    Bytes log;
    Bytes reply;
    Bytes echo;
};

class RecordingLinkView : public LinkView {
public:
    void setOpenCaption(const std::string &text) override { caption = text; }
    void showLinkPicture(LinkPicture p) override { picture = p; }

    std::string caption = "Open Com";
    LinkPicture picture = LinkPicture::Closed;
};

class RecordingPortList : public PortListView {
public:
    void showPorts(const std::vector<SerialPort> &ports, int select, bool pickedNow) override
    {
        ++shows;
        items.clear();
        for (const SerialPort &p : ports)
            items.push_back(p.path);
        selected = select >= 0 ? select : -1;
        if (select >= 0)
            text = items.at(static_cast<std::size_t>(select));
        else if (select == kNoPort)
            text.clear();
        picked = select >= 0 && pickedNow;
    }
    int shownPort() const override
    {
        if (selected >= 0 && text == items.at(static_cast<std::size_t>(selected)))
            return selected;
        return text.empty() ? kNoPort : kTypedText;
    }
    bool portPicked() const override { return picked; }

    // What the user does in the box.
    void pick(int index)
    {
        selected = index;
        text = items.at(static_cast<std::size_t>(index));
        picked = true;
    }
    void type(const std::string &typed)
    {
        text = typed;
        picked = false;
    }

    std::vector<std::string> items{"stale"};
    std::string text = "stale";
    int selected = 0;
    bool picked = false;
    int shows = 0;
};

}  // namespace cid::test
