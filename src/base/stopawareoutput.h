#pragma once

// A program's stdout or stderr. A write waits for a slow reader, as any program's does, until
// the user asks the program to stop (SIGINT, SIGTERM): from then on a reader that takes nothing
// for a second is given up on, so that a full pipe or a terminal held with Ctrl-S cannot keep
// the program from letting the unit go and ending. What could not be written makes the stream
// fail, and nothing more is tried on it.

#include <functional>
#include <streambuf>
#include <vector>

namespace cid {

class StopAwareOutput : public std::streambuf {
public:
    // `stopping` says whether a stop has been asked for; it is asked whenever a write was
    // interrupted or before each write after that. A line-buffered output passes each line on
    // as it ends (as C's stdout does on a terminal); otherwise bytes wait for a flush or a full
    // buffer.
    StopAwareOutput(int fd, std::function<bool()> stopping, bool lineBuffered);
    ~StopAwareOutput() override;
    StopAwareOutput(const StopAwareOutput &) = delete;
    StopAwareOutput &operator=(const StopAwareOutput &) = delete;

    // The output failed because nobody reads it any more (EPIPE): the reader left, as head
    // does once it has its lines, rather than the output going wrong.
    bool readerLeft() const { return m_readerLeft; }

    // How long a reader may take nothing once a stop was asked for.
    static constexpr int kGraceMs = 1000;

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char *data, std::streamsize size) override;
    int sync() override;

private:
    bool drain();
    bool writeAll(const char *data, std::size_t size);
    bool writeOnce(const char *&data, std::size_t &size);

    int m_fd;
    std::function<bool()> m_stopping;
    bool m_lineBuffered;
    bool m_broken = false;
    bool m_readerLeft = false;
    std::vector<char> m_buffer;
};

}  // namespace cid
