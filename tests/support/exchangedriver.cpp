/*
 * Drives one Exchange through a scripted line without the engine. The pieces are first flattened
 * into a map from millisecond to the bytes that arrive then. A loop then feeds the exchange
 * whichever comes next: the next batch of bytes, or the time the exchange asked to wake at. Every
 * verdict passes through settle, which records sends, spends the resend budget on Resend, and
 * stops the run on a final verdict. A batch goes first only when it is strictly earlier, so a
 * timer due in the same millisecond fires before the bytes.
 */
#include "support/exchangedriver.h"

#include <algorithm>
#include <map>

namespace cid::test {

ExchangeRun driveExchange(const ExchangeRequest &request, const std::vector<LinePiece> &pieces,
                          const DriveOptions &options)
{
    // Every byte at its millisecond; bytes of one millisecond arrive as one batch.
    std::map<std::int64_t, Bytes> arrivals;
    // A piece starts no earlier than the millisecond of the previous piece's last byte: 20 bytes
    // at 0 ms end at 19000/11520 = 1 ms, so a next piece scripted at 0 starts at 1 ms.
    std::int64_t lineFree = 0;
    for (const LinePiece &p : pieces) {
        std::int64_t t = std::max(p.at, lineFree);
        for (std::size_t i = 0; i < p.bytes.size(); ++i) {
            const std::int64_t at =
                options.bytesPerSecond > 0
                    ? t + static_cast<std::int64_t>(i) * 1000 / options.bytesPerSecond
                    : t;
            // Bytes that share a millisecond, from one piece or two, join one batch and reach
            // received() in a single call.
            arrivals[at].push_back(p.bytes[i]);
            lineFree = at;
        }
    }

    Exchange exchange;
    exchange.setFast(options.fast);
    ExchangeRun run;
    int resendsLeft = options.resends;
    // A fresh line makes the exchange start from time 0 before the first send.
    if (options.fresh)
        exchange.restart(0);

    // Returns true once the verdict ends the run; Wait, Send and a Resend within budget let the
    // loop go on.
    const auto settle = [&](const Verdict &v, std::int64_t now) -> bool {
        // heard is overwritten by each verdict and so reports the last one, while debugInsideText
        // stays set once any verdict reports it.
        run.heard = v.heard;
        run.debugInsideText = run.debugInsideText || v.debugInsideText;
        switch (v.kind) {
            case Verdict::Kind::Wait:
                return false;
            case Verdict::Kind::Send:
                run.sends.push_back(now);
                return false;
            case Verdict::Kind::Answer:
                run.end = ExchangeRun::End::Answer;
                break;
            case Verdict::Kind::Wrong:
                run.end = ExchangeRun::End::Wrong;
                break;
            case Verdict::Kind::GiveUp:
                run.end = ExchangeRun::End::GaveUp;
                break;
            case Verdict::Kind::Resend:
                if (resendsLeft > 0) {
                    --resendsLeft;
                    // The resend counts as a send only when the exchange answers it with Send.
                    const Verdict again = exchange.send(request, now, true);
                    if (again.kind == Verdict::Kind::Send)
                        run.sends.push_back(now);
                    return false;
                }
                // With the budget spent, the exchange is told to abandon; the run then takes its
                // bytes and end time from this Resend verdict.
                exchange.abandon(now);
                run.end = ExchangeRun::End::NoResponse;
                break;
        }
        run.bytes = v.bytes;
        run.endAt = now;
        return true;
    };

    if (settle(exchange.send(request, 0), 0))
        return run;
    auto next = arrivals.begin();
    // The guard caps the loop at 100000 steps; if it runs out, end stays Unfinished.
    for (int guard = 0; guard < 100000; ++guard) {
        const std::optional<std::int64_t> wake = exchange.wakeAt();
        const bool haveBytes = next != arrivals.end();
        if (!wake && !haveBytes)
            break;
        if (haveBytes && (!wake || next->first < *wake)) {
            if (settle(exchange.received(next->second, next->first), next->first))
                return run;
            ++next;
        } else {
            if (settle(exchange.tick(*wake), *wake))
                return run;
        }
    }
    // Reached when nothing is left to arrive or wake for, or the guard ran out, so end is still
    // Unfinished.
    return run;
}

}  // namespace cid::test
