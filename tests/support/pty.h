#pragma once

// A pseudo-terminal pair for the serial tests: the code under test opens the slave by its
// path, the test plays the device on the master.

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>

#include "base/bytes.h"

namespace cid::test {

// Writes every byte to a descriptor (blocking or not), waiting out a full queue.
bool writeAll(int fd, BytesView bytes);

// Reads from a descriptor until `done` holds for what arrived, the timeout passes or the line
// drops; never takes more than `maxBytes` in all.
Bytes readUntil(int fd, const std::function<bool(const Bytes &)> &done,
                std::chrono::milliseconds timeout,
                std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

class PtyPair {
public:
    // Opens a pair with both sides in raw mode. keepSlaveOpen holds a slave descriptor of our
    // own so the master never sees a hang-up while the code under test reopens the slave.
    explicit PtyPair(bool keepSlaveOpen = true);
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_master >= 0; }
    const std::string &slavePath() const { return m_path; }
    int master() const { return m_master; }

    // Writes all bytes to the master (blocking until written).
    bool write(BytesView bytes);
    // Reads what arrives on the master until `count` bytes or the timeout.
    Bytes read(std::size_t count, std::chrono::milliseconds timeout);
    void closeMaster();
    void closeSlave();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

// CPU time used so far, in ms, by this process or by the calling thread.
double processCpuMs();
double threadCpuMs();

// Open descriptors and threads of this process, from /proc/self.
int openDescriptorCount();
int threadCount();

}  // namespace cid::test
