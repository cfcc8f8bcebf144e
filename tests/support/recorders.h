#pragma once

// In-memory stand-ins for the views and the message box, recording what they were told.

#include <functional>
#include <string>
#include <vector>

#include "base/seams.h"

namespace cid::test {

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
    void clearPorts() override
    {
        items.clear();
        text.clear();
        selected = -1;
    }
    void addPort(const std::string &name) override { items.push_back(name); }
    void selectFirstPort() override
    {
        selected = 0;
        text = items.at(0);
    }

    std::vector<std::string> items{"stale"};
    std::string text = "stale";
    int selected = 0;
};

}  // namespace cid::test
