#pragma once

// The whole engine in one thread and in virtual time: the link host, the engine over headless
// forms, and the simulated device behind a line that moves bytes at the line rate. The test
// drives the forms' buttons and advances the clock.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/codec.h"
#include "link/deviceconnection.h"
#include "protocol/assembly.h"
#include "protocol/headlessforms.h"
#include "protocol/outcome.h"
#include "sim/devicemodel.h"
#include "sim/replyscheduler.h"
#include "support/postqueue.h"
#include "support/recorders.h"
#include "support/virtualclock.h"

namespace cid::test {

// What the engine reported, as it reported it.
class RecordingObserver : public EngineObserver {
public:
    struct Event {
        enum class Kind { Started, Stepped, Ended } kind;
        Operation operation;
        Step step;        // Stepped
        Outcome outcome;  // Ended
    };
    void started(Operation op) override { events.push_back({Event::Kind::Started, op, {}, {}}); }
    void stepped(const Step &s) override
    {
        events.push_back({Event::Kind::Stepped, s.operation, s, {}});
    }
    void ended(const Outcome &o) override
    {
        events.push_back({Event::Kind::Ended, o.operation, {}, o});
        outcomes.push_back(o);
    }

    std::vector<Event> events;
    std::vector<Outcome> outcomes;
};

class EngineRig : public DeviceConnection {
public:
    struct Options {
        int latencyMs = 20;          // from the end of a request to the first reply byte
        int bytesPerSecond = 11520;  // 115200 bit/s, 10 bits a byte
    };
    // Decides what the device answers to the nth request (from 0): return the reply to send,
    // or nothing for silence. Default: the model's own reply.
    using ReplyFilter =
        std::function<std::optional<Bytes>(int index, const Bytes &request, const Bytes &reply)>;

    EngineRig() : EngineRig(Options{}) {}
    explicit EngineRig(Options options);

    // DeviceConnection: the link counts as open unless the test closes it.
    bool iscomopen() const override { return linkOpen; }
    void senddevice(BytesView text) override;

    // Bytes from the device side at a given time, at the line rate (e.g. debug chatter).
    void deviceSends(VirtualClock::Ms at, BytesView bytes);
    // Debug lines the unit prints on its own at a given time: through the line when one is set,
    // queued behind whatever it carries (never inside a reply), as deviceSends otherwise.
    void deviceChatters(VirtualClock::Ms at, BytesView lines);
    // Hears every request the engine sends and every byte the link host receives, as a trace
    // does on a real port; nullptr: nobody.
    void setTap(ByteTap *tap)
    {
        m_tap = tap;
        host.setTap(tap);
    }
    // Runs the clock until nothing is left to happen (or `limitMs` from now).
    void settle(VirtualClock::Ms limitMs = 600000) { clock.runUntilIdle(clock.now() + limitMs); }

    struct Sent {
        VirtualClock::Ms at;
        Bytes bytes;
    };
    struct Shown {
        VirtualClock::Ms at;
        std::string text;
    };

    // The texts of every message box so far, in order.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const Shown &s : shown)
            texts.push_back(s.text);
        return texts;
    }

    VirtualClock clock;
    VirtualReplyTimer timer{clock};
    PostQueue post;
    RecordingWatchView watch;
    RecordingLinkView linkView;
    RecordingMessageBox box;
    HeadlessForms forms;
    Codec codec{"GBK"};
    EngineAssembly parts;
    LinkHost &host = parts.link;
    ttstatusbar &statusbar = parts.statusbar;
    tmonitor &engine = parts.engine;
    PageActions &actions = parts.actions;
    // Every start, step and end the engine reported, in order.
    RecordingObserver observed;
    sim::DeviceModel device;

    bool linkOpen = true;
    ReplyFilter filter;
    // When set, the device's answers go out as this line says (latency, bursts, noise, repeats,
    // chatter, hang-up) instead of at once at the rig's own rate; the filter still applies first.
    std::optional<sim::ReplyScheduler> line;
    // True once the line has hung up: nothing the host sends reaches the device any more.
    bool lineDown = false;
    std::vector<Sent> sent;    // every request, with the time it was handed to the link
    std::vector<Shown> shown;  // every message box, with the time it opened
    // Called while a message box is "open": the clock may be run from here (nested ticks).
    std::function<void(const std::string &)> whileBoxOpen;

private:
    void deliver(VirtualClock::Ms start, const Bytes &bytes);
    void scheduleChunks(const std::vector<sim::TimedChunk> &chunks);

    Options m_options;
    ByteTap *m_tap = nullptr;
    VirtualClock::Ms m_lineFreeAt = 0;  // device-to-host direction
    int m_requests = 0;
};

}  // namespace cid::test
