#pragma once

// Runs one request through the exchange against a scripted line: pieces of bytes arrive at
// given times (at the line rate), the reply timer fires when the exchange asks, a resend goes
// out while the budget lasts. What the engine would do, without the engine.

#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "protocol/exchange.h"

namespace cid::test {

struct LinePiece {
    std::int64_t at = 0;  // when its first byte arrives (ms after the first send)
    Bytes bytes;
};

struct ExchangeRun {
    enum class End { Answer, Wrong, NoResponse, GaveUp, Unfinished } end = End::Unfinished;
    Bytes bytes;                      // the answer, or what came for a wrong one
    std::vector<std::int64_t> sends;  // when each send went on the line
    std::int64_t endAt = 0;
    Unanswered heard = Unanswered::Silence;
    bool debugInsideText = false;  // a verdict said a debug line came inside an SMS text
};

struct DriveOptions {
    bool fast = false;
    int resends = 2;
    int bytesPerSecond = 11520;  // 0: each piece at once
    // The line was just opened at time 0 (the first request waits for a quiet collect window).
    bool fresh = false;
};

ExchangeRun driveExchange(const ExchangeRequest &request, const std::vector<LinePiece> &pieces,
                          const DriveOptions &options = {});

}  // namespace cid::test
