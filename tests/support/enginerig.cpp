/*
 * Plays the device side of the engine rig in virtual time. Each request the engine sends is first
 * held for its time on the wire. It then goes to the device model, and the filter may replace each
 * reply. The replies are split into one clock event per byte, and each event calls the link host's
 * receive handler. Without a line, deliver queues each reply behind the one before it in the
 * device-to-host direction. With a line, the scheduler's timed chunks are spread byte by byte at
 * the rig's rate, and a hang-up chunk sets lineDown, which drops line bytes and requests that come
 * due after it.
 */
#include "support/enginerig.h"

#include <algorithm>

namespace cid::test {

// The forms object fills five of the assembly's seams and the rig itself is the device connection;
// every member parts is built from is declared before it, so each is already constructed here.
EngineRig::EngineRig(Options options)
    : parts(AssemblySeams{post, timer, box, watch, linkView, forms, forms, forms, forms, forms,
                          codec, this, nullptr, &clock}),
      m_options(options)
{
    // Registered in the constructor, so observed sees every start, step and end from the first
    // test action on.
    engine.addObserver(&observed);
    // Each message box records the virtual time it opened, then calls the test's hook, which may
    // run the clock while the box counts as open.
    box.whileOpen = [this](const std::string &text) {
        shown.push_back({clock.now(), text});
        if (whileBoxOpen)
            whileBoxOpen(text);
    };
}

void EngineRig::senddevice(BytesView text)
{
    sent.push_back({clock.now(), Bytes(text)});
    if (m_tap)
        m_tap->sent(text);
    // The request takes its own time on the wire before the device has it whole.
    const auto wireMs = static_cast<VirtualClock::Ms>(
        text.size() * 1000 / static_cast<std::size_t>(m_options.bytesPerSecond));
    const Bytes request(text);
    // The wire time uses integer division: at the default 11520 bytes/s a 23-byte request takes
    // 23000/11520 = 1 ms, and anything under 12 bytes lands with no delay at all.
    clock.schedule(clock.now() + wireMs, [this, request] {
        // Checked when the request lands, not when it was sent, so a hang-up that falls in between
        // swallows it.
        if (lineDown)
            return;
        // A loopback line sends the request itself back and never asks the device model.
        if (line && line->timing().loopback) {
            scheduleChunks(line->echo(clock.now(), request));
            return;
        }
        for (Bytes reply : device.feed(request)) {
            // m_requests advances once for each reply the model gives, so the filter's index
            // counts replies.
            const int index = m_requests++;
            // The line may force every reply to be the version reply; the filter then sees that
            // reply.
            if (line && line->timing().versionForEverything)
                reply = device.versionReply();
            std::optional<Bytes> answer = reply;
            if (filter)
                answer = filter(index, request, reply);
            // With a line, silence is passed on as an empty reply, so the scheduler still decides
            // what follows. Without a line, an absent or empty answer schedules nothing, and any
            // other answer starts latencyMs after the request landed.
            if (line)
                scheduleChunks(line->reply(clock.now(), answer ? *answer : Bytes()));
            else if (answer && !answer->empty())
                deliver(clock.now() + m_options.latencyMs, *answer);
        }
    });
}

void EngineRig::deviceSends(VirtualClock::Ms at, BytesView bytes)
{
    // Goes through deliver when the clock reaches `at`, so it queues behind any reply still on the
    // line instead of interleaving with it.
    const Bytes copy(bytes);
    clock.schedule(at, [this, copy] { deliver(clock.now(), copy); });
}

void EngineRig::deviceChatters(VirtualClock::Ms at, BytesView lines)
{
    if (!line) {
        deviceSends(at, lines);
        return;
    }
    const Bytes copy(lines);
    clock.schedule(at, [this, copy] {
        // Checked again when the event fires, because the test may clear the line before then.
        if (line)
            scheduleChunks(line->chatter(clock.now(), copy));
    });
}

void EngineRig::scheduleChunks(const std::vector<sim::TimedChunk> &chunks)
{
    const auto rate = static_cast<VirtualClock::Ms>(m_options.bytesPerSecond);
    for (const sim::TimedChunk &chunk : chunks) {
        if (chunk.hangUp) {
            // A hang-up takes effect at its own time; bytes due earlier still arrive, and bytes
            // due later find lineDown set and are dropped.
            clock.schedule(chunk.atMs, [this] { lineDown = true; });
            continue;
        }
        // The line's own chunks are a few milliseconds long; their bytes still arrive one by
        // one at the rig's rate.
        for (std::size_t i = 0; i < chunk.bytes.size(); ++i) {
            // Example: a 13-byte chunk at 500 ms at 11520 bytes/s puts bytes 0 to 11 at 500 ms,
            // because i*1000/11520 is 0 for i below 12, and the 13th byte at 501 ms.
            const auto at = chunk.atMs + static_cast<VirtualClock::Ms>(i) * 1000 / rate;
            const auto byte = static_cast<std::uint8_t>(chunk.bytes[i]);
            clock.schedule(at, [this, byte] {
                if (!lineDown)
                    host.cm1ReceiveData(host.cm1(), &byte, 1);
            });
        }
    }
}

void EngineRig::deliver(VirtualClock::Ms start, const Bytes &bytes)
{
    // A reply never starts before the previous delivery has finished, so two replies cannot
    // interleave.
    const VirtualClock::Ms first = std::max(start, m_lineFreeAt);
    const auto rate = static_cast<VirtualClock::Ms>(m_options.bytesPerSecond);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto at = first + static_cast<VirtualClock::Ms>(i) * 1000 / rate;
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        clock.schedule(at, [this, byte] { host.cm1ReceiveData(host.cm1(), &byte, 1); });
    }
    // The extra millisecond starts the next delivery after this one's last slot: 10 bytes from 100
    // ms gives 100 + 10000/11520 + 1 = 101.
    m_lineFreeAt = first + static_cast<VirtualClock::Ms>(bytes.size()) * 1000 / rate + 1;
}

}  // namespace cid::test
