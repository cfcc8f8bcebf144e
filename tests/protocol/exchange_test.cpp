// What the exchange takes for an answer, against units that misbehave as units in service do.
// Every case runs at the window's timing and in fast mode, with the same result.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/codecs.h"
#include "protocol/exchange.h"
#include "support/exchangedriver.h"

namespace cid {
namespace {

using test::driveExchange;
using test::DriveOptions;
using test::ExchangeRun;
using test::LinePiece;
using End = ExchangeRun::End;

Bytes record()
{
    // Every byte value somewhere, CR LF inside it, a debug tag's look-alike without its colon.
    Bytes r;
    for (int i = 0; i < 376; ++i)
        r.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
    r.replace(100, 2, "\r\n");
    r.replace(200, 7, "RecGprs");
    return r;
}

const Bytes kRecord = record();
const Bytes kRecordLine = kRecord + "\r\n";
const Bytes kVersion = "#RMAC:GSMCID-M1   |VERSION:|V2.03-2024010|IMEI:|869170031234561\r\n";
const Bytes kEntry7 = "07:01004Back door \xB7\xC0\xC7\xF8\r\n";

const ExchangeRequest kRecordRequest{AnswerShape::Record, proto::kSettingsReadRequest};
const ExchangeRequest kVersionRequest{AnswerShape::Version, proto::kVersionRequest};
const ExchangeRequest kEntry7Request{AnswerShape::SmsEntry, proto::areaReadRequest(7), 7};
const ExchangeRequest kAckRequest{AnswerShape::Ack, "#WD07\r\n"};

struct Case {
    const char *name;
    ExchangeRequest request;
    std::vector<LinePiece> line;
    End end;
    Bytes bytes;  // the answer; for a wrong one, empty: what came is not checked
    int sends = 1;
    // Fast mode takes a whole answer before what follows it has come.
    End fastEnd = End::Unfinished;
};

Bytes head(const Bytes &b, std::size_t n)
{
    return b.substr(0, n);
}
Bytes tail(const Bytes &b, std::size_t n)
{
    return b.substr(n);
}

TEST(Exchange, TakesExactlyTheTrueAnswerOrSaysWhatCame)
{
    const Bytes debug = "SendGprs=12:ADM-CID 1234\r\n";
    const std::vector<Case> cases = {
        {"a record at once", kRecordRequest, {{20, kRecordLine}}, End::Answer, kRecordLine},
        {"a record without its line end", kRecordRequest, {{20, kRecord}}, End::Answer, kRecord},
        {"a record whose second half comes 600 ms after the first, past the wait",
         kRecordRequest,
         {{20, head(kRecordLine, 188)}, {650, tail(kRecordLine, 188)}},
         End::Answer,
         kRecordLine},
        {"a record in three bursts with debug lines between and inside",
         kRecordRequest,
         {{20, head(kRecordLine, 50)},
          {80, debug},
          {150, kRecordLine.substr(50, 200)},
          {260, debug + tail(kRecordLine, 250)}},
         End::Answer,
         kRecordLine},
        {"a record twice over (a unit that repeats itself)",
         kRecordRequest,
         {{20, kRecordLine + kRecordLine}},
         End::Answer,
         kRecordLine},
        {"a stale acknowledgement in front of the record",
         kRecordRequest,
         {{20, "OK\r\n" + kRecordLine}},
         End::Answer,
         kRecordLine},
        {"the request echoed in front of the record",
         kRecordRequest,
         {{10, proto::kSettingsReadRequest}, {40, kRecordLine}},
         End::Answer,
         kRecordLine},
        {"375 bytes and a line end", kRecordRequest, {{20, head(kRecord, 375) + "\r\n"}},
         End::Wrong, {}},
        {"a noise byte in front of the record", kRecordRequest, {{20, "\x7E" + kRecordLine}},
         End::Wrong, {}},
        {"a record with a byte too many", kRecordRequest, {{20, kRecordLine + "x"}}, End::Wrong,
         {}},
        {"the rest of a record without its line end let go of at a resend, then a fresh copy's "
         "start, are not a record",
         kRecordRequest,
         {{20, head(kRecord, 184)}, {1238, tail(kRecord, 184)}, {1511, head(kRecord, 184)}},
         End::NoResponse, {}, 3},
        {"stale lines and the start of a record that come to 376 bytes are not a record",
         kRecordRequest,
         {{20, "OK\r\n" + kEntry7 + head(kRecord, 376 - 4 - kEntry7.size())}},
         End::NoResponse, {}, 3},

        {"a version reply", kVersionRequest, {{20, kVersion}}, End::Answer, kVersion},
        {"a version reply two bytes short", kVersionRequest,
         {{20, head(kVersion, 61) + "\r\n"}}, End::Wrong, {}},
        {"a noise byte in front of the version reply", kVersionRequest, {{20, ":" + kVersion}},
         End::Wrong, {}},
        {"an old SMS entry in front of the version reply (a read cut short earlier)",
         kVersionRequest,
         {{5, kEntry7}, {60, kVersion}},
         End::Answer,
         kVersion},
        {"a version reply as the answer to something else is no answer", kRecordRequest,
         {{20, kVersion}}, End::NoResponse, {}, 3},

        {"an SMS entry", kEntry7Request, {{20, kEntry7}}, End::Answer, kEntry7},
        {"an SMS entry after another entry's late answer", kEntry7Request,
         {{10, "06:01003Front door\r\n"}, {40, kEntry7}}, End::Answer, kEntry7},
        {"a complete line too short for an entry ends at once", kEntry7Request,
         {{20, "#RD7\r\n"}}, End::Wrong, {}},
        {"a noise byte in front of an SMS entry", kEntry7Request, {{20, "x" + kEntry7}},
         End::Wrong, {}},
        {"an SMS entry followed by something else", kEntry7Request,
         {{20, kEntry7 + "garbage\r\n"}}, End::Wrong, kEntry7, 1, End::Answer},
        {"the rest of an entry's answer coming after its resend is not the resend's answer",
         kEntry7Request, {{20, head(kEntry7, 8)}, {1400, tail(kEntry7, 8)}}, End::NoResponse, {},
         3},
        {"the rest of an entry's answer, then the resend's own answer",
         kEntry7Request, {{20, head(kEntry7, 8)}, {1000, tail(kEntry7, 8) + kEntry7}},
         End::Answer, kEntry7, 2},
        {"an SMS entry under a \"#RD\" head", kEntry7Request, {{20, "#RD01004Hall\r\n"}},
         End::Answer, "#RD01004Hall\r\n"},
        {"an SMS entry whose text holds a debug tag without its length", kEntry7Request,
         {{20, "07:01004SendGprs=ok\r\n"}}, End::Answer, "07:01004SendGprs=ok\r\n"},

        {"an acknowledgement", kAckRequest, {{20, "OK\r\n"}}, End::Answer, "OK\r\n"},
        {"a refusal is an answer; the engine reads it", kAckRequest, {{20, "ERROR\r\n"}},
         End::Answer, "ERROR\r\n"},
        {"an acknowledgement without a line end", kAckRequest, {{20, "OK"}}, End::Answer, "OK"},
        {"a refusal whose first letter comes half a second early is still a refusal",
         kAckRequest, {{20, "E"}, {520, "RROR\r\n"}}, End::Answer, "ERROR\r\n"},
        {"a late SMS entry in front of an acknowledgement", kAckRequest,
         {{20, kEntry7 + "OK\r\n"}}, End::Answer, "OK\r\n"},

        {"silence: two resends, then no response", kRecordRequest, {}, End::NoResponse, {}, 3},
        {"only debug lines", kRecordRequest, {{20, debug}, {300, debug}}, End::NoResponse, {}, 3},
        {"a loopback plug", kVersionRequest,
         {{1, proto::kVersionRequest}, {501, proto::kVersionRequest},
          {1001, proto::kVersionRequest}},
         End::NoResponse, {}, 3},
        {"a late answer to the first send is the answer", kVersionRequest, {{700, kVersion}},
         End::Answer, kVersion, 2},
    };
    for (const bool fast : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fast ? " (fast)" : ""));
            DriveOptions options;
            options.fast = fast;
            const ExchangeRun run = driveExchange(c.request, c.line, options);
            const End end = fast && c.fastEnd != End::Unfinished ? c.fastEnd : c.end;
            EXPECT_EQ(run.end, end);
            if (end == End::Answer) {
                EXPECT_EQ(toHexDigits(run.bytes), toHexDigits(c.bytes));
            }
            EXPECT_EQ(run.sends.size(), static_cast<std::size_t>(c.sends));
        }
    }
}

// A text that holds a debug line's shape cannot be told from the unit's own output: an answer
// with a debug line inside its text is flagged, whether that line was the unit's or the text's.
TEST(Exchange, FlagsAnSmsAnswerWithADebugLineInsideItsText)
{
    const Bytes debug = "SendGprs=12:ADM-CID 1234\r\n";
    struct FlagCase {
        const char *name;
        std::vector<LinePiece> line;
        End end;
        Bytes bytes;
        bool flagged;
    };
    const std::vector<FlagCase> cases = {
        {"a debug line before the answer", {{20, debug + kEntry7}}, End::Answer, kEntry7, false},
        {"a debug line after the answer", {{20, kEntry7 + debug}}, End::Answer, kEntry7, false},
        {"a debug line between the head and the partition",
         {{20, head(kEntry7, 3) + debug + tail(kEntry7, 3)}}, End::Answer, kEntry7, false},
        {"the unit's debug line inside the text",
         {{20, head(kEntry7, 12)}, {60, debug + tail(kEntry7, 12)}}, End::Answer, kEntry7, true},
        {"a text that goes on after a debug line's shape",
         {{20, "07:01004SendGprs=2:okay\r\n"}}, End::Answer, "07:01004ay\r\n", true},
        {"a text that ends in a debug line's shape",
         {{20, "07:01004abcSendGprs=2:ok\r\n"}}, End::NoResponse, {}, true},
    };
    for (const bool fast : {false, true}) {
        for (const FlagCase &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fast ? " (fast)" : ""));
            DriveOptions options;
            options.fast = fast;
            const ExchangeRun run = driveExchange(kEntry7Request, c.line, options);
            EXPECT_EQ(run.end, c.end);
            if (c.end == End::Answer) {
                EXPECT_EQ(toHexDigits(run.bytes), toHexDigits(c.bytes));
            }
            EXPECT_EQ(run.debugInsideText, c.flagged);
        }
    }
    // A record is no SMS text: a debug line inside it is just the unit talking.
    EXPECT_FALSE(driveExchange(kRecordRequest, {{20, head(kRecordLine, 300) + debug +
                                                     tail(kRecordLine, 300)}})
                     .debugInsideText);
}

TEST(Exchange, KeepsTheWindowsTimingForAWellBehavedUnitAndFastModeTakesAWholeAnswerAtOnce)
{
    struct Timing {
        const char *name;
        ExchangeRequest request;
        Bytes answer;
        std::int64_t window;  // the answer is taken this long after the send
        std::int64_t fast;
    };
    // The answer's first byte comes 20 ms after the send; at 11520 bytes a second, the record
    // takes 33 ms on the line, an SMS entry 2 ms.
    const std::vector<Timing> cases = {
        {"record", kRecordRequest, kRecordLine, 120, 52},
        {"version", kVersionRequest, kVersion, 120, 25},
        {"SMS entry", kEntry7Request, kEntry7, 120, 21},
        {"acknowledgement", kAckRequest, "OK\r\n", 120, 20},
    };
    for (const Timing &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool fast : {false, true}) {
            DriveOptions options;
            options.fast = fast;
            const ExchangeRun run = driveExchange(c.request, {{20, c.answer}}, options);
            ASSERT_EQ(run.end, End::Answer);
            EXPECT_EQ(run.endAt, fast ? c.fast : c.window);
        }
    }
}

TEST(Exchange, AResendGoesOutOnlyOnceTheLineIsQuietAndStartsAFreshAnswer)
{
    // Half an answer, then nothing: past the wait the request goes again only after 600 ms of
    // quiet, and the resend's whole answer is taken without the half from before.
    const ExchangeRun run = driveExchange(
        kRecordRequest, {{20, head(kRecordLine, 100)}, {1000, kRecordLine}}, DriveOptions{});
    ASSERT_EQ(run.end, End::Answer);
    EXPECT_EQ(run.bytes, kRecordLine);
    ASSERT_EQ(run.sends.size(), 2u);
    EXPECT_GE(run.sends[1], 120 + 600) << "the line had been quiet for 600 ms";

    // The rest of the first answer arriving in front of the resend's answer is known for what
    // it is: the resend's own answer is taken, without it.
    const ExchangeRun mixed = driveExchange(
        kRecordRequest, {{20, head(kRecordLine, 100)}, {1000, tail(kRecordLine, 100) + kRecordLine}},
        DriveOptions{});
    ASSERT_EQ(mixed.end, End::Answer);
    EXPECT_EQ(mixed.bytes, kRecordLine);
}

TEST(Exchange, TheFirstRequestOnAFreshLineWaitsForAQuietCollectWindow)
{
    // An answer to an earlier session still on its way when the port opens is not this
    // request's: the request goes out once 100 ms have passed with nothing on the line.
    DriveOptions options;
    options.fresh = true;
    const ExchangeRun run =
        driveExchange(kVersionRequest, {{30, kEntry7}, {400, kVersion}}, options);
    ASSERT_FALSE(run.sends.empty());
    EXPECT_GE(run.sends[0], 130);
    ASSERT_EQ(run.end, End::Answer);
    EXPECT_EQ(run.bytes, kVersion);
}

TEST(Exchange, RefusalsAreToldFromConfirmations)
{
    for (const char *refusal : {"ERROR\r\n", "ER", "FAIL\r\n", "err 3\r\n", "NG\r\n"})
        EXPECT_TRUE(isRefusal(refusal)) << refusal;
    for (const char *confirmation : {"OK\r\n", "OK", "setok", "\r\n", "done\r\n"})
        EXPECT_FALSE(isRefusal(confirmation)) << confirmation;
}

}  // namespace
}  // namespace cid
