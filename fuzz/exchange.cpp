// The exchange against deliveries of a true answer with everything a unit in service does
// around it: split anywhere with any gaps, repeated, debug lines before, inside and after it,
// stale answers of other commands, the request's echo, resends in between. The verdict must be
// that answer or an error, never other bytes. Inputs that add plain noise may end in any
// verdict, but an answer taken must still have its command's shape.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/codecs.h"
#include "protocol/exchange.h"
#include "support/exchangedriver.h"

namespace {

using cid::AnswerShape;
using cid::Bytes;

class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    Bytes bytes(std::size_t n)
    {
        Bytes out;
        while (n-- > 0)
            out.push_back(static_cast<char>(byte()));
        return out;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Content bytes that cannot end a line or look like a debug line's tag.
Bytes content(Reader &in, std::size_t n)
{
    Bytes out = in.bytes(n);
    for (char &c : out) {
        if (c == '\r' || c == '\n')
            c = ' ';
        if (c == '=')
            c = '-';
    }
    return out;
}

Bytes twoDigits(int n)
{
    return Bytes{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

struct Truth {
    cid::ExchangeRequest request;
    Bytes answer;
};

Truth makeTruth(Reader &in)
{
    Truth t;
    switch (in.byte() % 5) {
        case 0: {
            Bytes record = in.bytes(376);
            // A record may hold anything but a debug line's look.
            for (char &c : record) {
                if (c == '=')
                    c = '-';
            }
            t.request = {AnswerShape::Record, cid::proto::kSettingsReadRequest};
            t.answer = record + (in.byte() % 4 ? "\r\n" : "");
            break;
        }
        case 1:
            t.request = {AnswerShape::Version, cid::proto::kVersionRequest};
            t.answer = "#RMAC:" + content(in, 12) + "|VERSION:|" + content(in, 13) + "|IMEI:|" +
                       content(in, 15) + "\r\n";
            break;
        case 2: {
            const int entry = in.byte() % 64;
            t.request = {AnswerShape::SmsEntry, cid::proto::areaReadRequest(entry), entry};
            t.answer = twoDigits(entry) + ":" + content(in, 5) + content(in, in.byte() % 73) +
                       "\r\n";
            break;
        }
        case 3:
            t.request = {AnswerShape::Ack, "#WD05\r\n"};
            t.answer = in.byte() % 2 ? Bytes("OK\r\n") : Bytes("ERROR\r\n");
            break;
        default:
            t.request = {AnswerShape::Setok, cid::proto::kFactoryRequest};
            t.answer = "setok";
            break;
    }
    return t;
}

// A whole answer to something else that no request of this shape takes for its own.
Bytes staleLine(Reader &in, const Truth &t)
{
    std::vector<Bytes> choices = {"\r\n"};
    if (t.request.shape != AnswerShape::Version)
        choices.push_back("#RMAC:GSMCID-M1   |VERSION:|V2.03-2024010|IMEI:|869170031234561\r\n");
    if (t.request.shape != AnswerShape::Ack && t.request.shape != AnswerShape::Setok) {
        choices.push_back("OK\r\n");
        choices.push_back("ERROR\r\n");
    }
    const int other = (t.request.entry + 1 + in.byte() % 63) % 64;
    choices.push_back(twoDigits(other) + ":01002" + content(in, in.byte() % 20) + "\r\n");
    return choices[in.byte() % choices.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Reader in(data, size);
    const Truth truth = makeTruth(in);
    cid::test::DriveOptions options;
    options.fast = in.byte() % 2;

    // The schedule: pieces of copies of the answer and what comes around them.
    std::vector<cid::test::LinePiece> line;
    std::int64_t at = 0;
    std::size_t copyAt = 0;  // how much of the current copy has gone out
    bool noise = false;
    bool delivered = false;
    for (int step = 0; step < 40 && !in.empty(); ++step) {
        const std::uint8_t op = in.byte();
        at += in.byte() * (op & 0x80 ? 12 : 1);
        switch (op % 7) {
            case 0:
            case 1: {  // the next piece of the answer
                const std::size_t left = truth.answer.size() - copyAt;
                const std::size_t n = std::min<std::size_t>(left, 1 + in.byte() % 200);
                line.push_back({at, truth.answer.substr(copyAt, n)});
                copyAt += n;
                if (copyAt == truth.answer.size()) {
                    copyAt = 0;
                    delivered = true;
                }
                break;
            }
            case 2:
                line.push_back({at, "RecGprs=" + std::to_string(in.byte() % 40) + ":"});
                line.back().bytes += content(in, std::stoul(line.back().bytes.substr(8)));
                line.back().bytes += "\r\n";
                break;
            case 3:
                if (copyAt == 0)
                    line.push_back({at, staleLine(in, truth)});
                break;
            case 4:
                if (copyAt == 0)
                    line.push_back({at, truth.request.bytes});
                break;
            case 5:
                at += 400;  // a gap long enough for a resend
                break;
            default:
                if (in.byte() % 8 == 0) {
                    line.push_back({at, in.bytes(1 + in.byte() % 8)});
                    noise = true;
                }
                break;
        }
    }
    (void)delivered;

    const cid::test::ExchangeRun run = cid::test::driveExchange(truth.request, line, options);
    if (run.end != cid::test::ExchangeRun::End::Answer)
        return 0;
    // An answer whose line end is slow to come is taken without it, once the line has settled.
    // The reset's handler takes nothing but "setok" for a confirmation: any other answer to it is
    // reported as no confirmation, never as success.
    const bool refusedReset = truth.request.shape == AnswerShape::Setok && run.bytes != "setok";
    const bool lineEndLate =
        truth.answer.ends_with("\r\n") &&
        (run.bytes == truth.answer.substr(0, truth.answer.size() - 2) ||
         run.bytes == truth.answer.substr(0, truth.answer.size() - 1));
    // A record sent without its line end and an empty line after it is the record with its line
    // end: the same 376 bytes.
    const bool lineEndAfter =
        truth.request.shape == AnswerShape::Record && run.bytes == truth.answer + "\r\n";
    const bool same = run.bytes == truth.answer || refusedReset || lineEndLate || lineEndAfter;
    if (!noise && !same) {
        // Other bytes taken for the answer.
        std::fprintf(stderr, "took %s\nfor  %s\n", cid::toHexDigits(run.bytes).c_str(),
                     cid::toHexDigits(truth.answer).c_str());
        for (const cid::test::LinePiece &p : line)
            std::fprintf(stderr, "  at %lld: %s\n", static_cast<long long>(p.at),
                         cid::toHexDigits(p.bytes).c_str());
        std::abort();
    }
    // Whatever was taken has the shape of an answer on its own.
    const cid::StreamJudgement alone = cid::judgeStream(truth.request, run.bytes, true);
    if (alone.kind != cid::StreamJudgement::Kind::Whole || alone.answer != run.bytes)
        std::abort();
    return 0;
}
