#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/expected.h"
#include "base/seams.h"
#include "link/bytetap.h"
#include "link/deviceconnection.h"
#include "link/openfailure.h"
#include "link/tcomm.h"

namespace cid {

// The port connection: opens and closes the serial component, answers whether the link counts
// as open, and writes request texts and the watch window's console texts to the device.
class Tcomtest : public DeviceConnection {
public:
    Tcomtest(TComm &comm, LinkView &view, MessageBox &box, WatchView &watch)
        : m_comm(comm), m_view(view), m_box(box), m_watch(watch)
    {
    }

    // Opens the named port when closed, closes it when open (the name is then not looked at).
    void togglecom(BytesView name);
    bool iscomopen() const override { return m_opened == 1; }
    // The line hung up under an open port: closes it as the open button would, but shows
    // "Open Com" (the port is free to open again, under this name or a new one).
    void linegone();
    // Hands a request to the device exactly as it is; "No Device！" when the link is closed.
    void senddevice(BytesView text) override;

    // The watch window's console.
    void setpending(BytesView text) { m_pendingtext = Bytes(text); }
    void showpending() { m_watch.setEcho(m_pendingtext); }
    void sendpending();
    void sendpendinghex();

    const Bytes &pendingtext() const { return m_pendingtext; }
    std::uint8_t opened() const { return m_opened; }
    // How the last open attempt of a named port went: ok, or the component's error (its kind,
    // the whole text such as "Error opening serial port: in use", the errno). Ok before any.
    const Status &lastOpen() const { return m_lastOpen; }
    // The same failure worked out for the user (see link/openfailure.h); empty after an open
    // that worked.
    const std::optional<OpenFailure> &lastOpenFailure() const { return m_lastOpenFailure; }
    // Told after every open attempt of a named port: how it failed, or nullptr when it worked.
    std::function<void(const OpenFailure *failure)> onOpenTried;
    // Where the processes are listed, for naming who holds a port in use ("/proc").
    void setProcRoot(std::string root) { m_procRoot = std::move(root); }
    // Told of every block written to the device; nullptr: nobody.
    void setTap(ByteTap *tap) { m_tap = tap; }

private:
    void markClosed(const std::string &caption);
    // Keeps why the open failed, closes what is left of it and says so.
    void openFailed(const Error &error);
    // Writes in blocks the component takes (at most 65 535 bytes each). The tap hears what was
    // queued as sent, and what the component refused (its writer ended after a line failure)
    // as not sent.
    void writeAll(BytesView bytes);

    TComm &m_comm;
    LinkView &m_view;
    MessageBox &m_box;
    WatchView &m_watch;
    Bytes m_pendingtext;
    std::uint8_t m_opened = 0;
    Status m_lastOpen;
    std::optional<OpenFailure> m_lastOpenFailure;
    std::string m_procRoot = "/proc";
    ByteTap *m_tap = nullptr;
};

}  // namespace cid
