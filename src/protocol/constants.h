#pragma once

// The numbers the device protocol rests on, each with where it comes from.

#include <cstddef>
#include <cstdint>

namespace cid::proto {

// A reply is examined this long after its first byte arrives: the device answers in one
// burst, and 100 ms covers the longest reply (the 376-byte record takes 33 ms at 115200 bit/s).
inline constexpr int kCollectMs = 100;
// A request with no reply byte after this long counts as unanswered.
inline constexpr int kReplyWaitMs = 500;
// After sends that got no answer of their own, the line must be this quiet before the next
// request: a late answer comes at most one reply wait after the answer taken (the resend's
// copy), or within one reply wait of "No Response" for a unit that answers within a second.
inline constexpr int kQuietMs = kReplyWaitMs + kCollectMs;
// A request held back for a quiet line that never comes is given up after this long.
inline constexpr int kQuietLimitMs = 5000;
// The start of an answer that keeps coming stretches its wait up to this long after the send.
inline constexpr int kAnswerLimitMs = 3000;
// An answer needs at least this many bytes: the record, the version reply up to the end of the
// IMEI, an SMS entry's 3 + 2 + 3 bytes and its CR LF.
inline constexpr std::size_t kVersionAnswerMin = 63;
inline constexpr std::size_t kAreaAnswerMin = 10;

// Unanswered requests are sent again this many times before "No Response"; the budget is
// shared by every request until a command that resets it.
inline constexpr std::uint8_t kMaxResends = 2;

// The settings record and its write frame: "#WSYS" + record + XOR checksum + CR LF.
inline constexpr std::size_t kRecordSize = 376;
inline constexpr std::size_t kWriteFrameSize = 5 + kRecordSize + 1 + 2;
// The settings read reply is taken into a block of this size; the record is its first 376.
inline constexpr std::size_t kRecordReplyBlock = 500;

// The SMS table: 64 entries, 00 to 63, laid out down three column groups of 25 rows.
inline constexpr int kAreaEntries = 64;
inline constexpr int kAreaRowsPerGroup = 25;
// An SMS read reply is taken apart in a working copy of this many bytes.
inline constexpr std::size_t kAreaReplyCopy = 80;

// The version reply is looked at up to this many bytes.
inline constexpr std::size_t kVersionReplyBlock = 250;

// The status bar shows this many characters of the last reply.
inline constexpr std::size_t kReplyPanelChars = 150;

// Command codes.
enum Code : std::uint8_t {
    kNone = 0,
    kSettingsRead = 1,
    kSettingsWrite = 2,
    kVersionRead = 3,
    kAreaRead = 5,
    kAreaWrite = 6,
    kAreaReadStart = 7,
    kAreaWriteStart = 8,
    kAreaClearStart = 9,
    kFactoryReset = 11,
};

}  // namespace cid::proto
