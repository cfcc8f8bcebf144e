#pragma once

// The device's secrets as this process knows them: the password, both SIM PINs and the GPRS
// password of every settings record the engine decoded from the unit or built to write, and of
// every write frame a trace saw go out. What writes the link's bytes or the unit's debug lines
// to a file masks them by value with this, wherever they turn up (late copies, echoes, debug
// lines), besides any masking by position.
//
// Values shorter than kShortest bytes are not hunted for: a 1- to 3-byte PIN or password is
// too common a run of bytes (a port number, a length, a sequence number) to mask everywhere it
// occurs; the position-based masking still covers them where the record lies.
//
// Everything runs on the main thread (the unit's thread in a parallel write).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/bytes.h"

namespace cid {

class SecretValues {
public:
    static constexpr std::size_t kShortest = 4;

    // Takes the secrets of a settings record (the codec's field table says where they lie).
    // Values learned before stay known.
    void learnRecord(BytesView record);
    // Takes secrets known before any record: those of a profile about to be written.
    void learnValues(const std::vector<Bytes> &values);
    // Every value known, longest first.
    const std::vector<Bytes> &values() const { return m_values; }
    // How many records were learned so far, whether they brought anything new or not.
    std::uint64_t records() const { return m_records; }
    // The engine's command under way ended: a record it did not bring is not learned for it.
    // A trace holding received bytes until the record is decoded holds them no longer.
    void commandEnded();
    std::uint64_t commandsEnded() const { return m_ended; }

    // Which bytes belong to a whole occurrence of a known value.
    std::vector<bool> occurrences(BytesView bytes) const;
    // The bytes with every whole occurrence of a known value replaced by '*'.
    Bytes masked(BytesView bytes) const;
    // Where the longest tail of the bytes that is the start of a known value (and not the whole
    // of it) begins; bytes.size() when there is none. Those bytes must wait for what follows.
    std::size_t unfinishedFrom(BytesView bytes) const;

    // Called after every record learned and every command ended (the trace that follows these
    // values releases what it held for them). One listener at a time.
    std::function<void()> onLearned;

private:
    void add(std::vector<Bytes> values);

    std::vector<Bytes> m_values;
    std::uint64_t m_records = 0;
    std::uint64_t m_ended = 0;
};

}  // namespace cid
