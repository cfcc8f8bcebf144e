// The traffic trace: its line format, and the secrets of the settings record masked wherever
// the record crosses the line, whole or in pieces, with debug lines between, echoed, doubled or
// late; everything else shown as it came, each block under the time it crossed.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/logfile.h"
#include "protocol/traffictrace.h"
#include "support/secrets.h"
#include "support/tracereader.h"

namespace cid {
namespace {

using namespace std::chrono_literals;

// A record with distinct secrets at the places the device keeps them: the password (4 bytes
// at 0), the old and new SIM PIN (6 at 4 and 6 at 10) and the GPRS password (16 at 116).
// The other bytes are lower-case letters, which no secret holds.
struct SecretField {
    // Byte position in the 376-byte record where this secret begins.
    std::size_t offset;
    Bytes value;
};
// record() and masked() both read this table, so the secrets planted and the places expected as
// stars always match; an added entry changes both.
const std::vector<SecretField> kSecrets = {
    {0, "PW12"}, {4, "OLD123"}, {10, "NEW456"}, {116, "GPRSPASSWORD1234"}};

// Fills 376 bytes with the letters cycling from 'a' (byte 30 is 'a' + 30 % 26 = 'e'), writes each
// secret at its offset, then writes password over bytes 0–3; with the default the last step writes
// the same four bytes again.
Bytes record(Bytes password = "PW12")
{
    Bytes r(376, ' ');
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<char>('a' + i % 26);
    for (const SecretField &f : kSecrets)
        r.replace(f.offset, f.value.size(), f.value);
    r.replace(0, 4, password);
    return r;
}

// Masks by position, not by value: each secret's span becomes as many '*' as the secret has bytes,
// 4 + 6 + 6 + 16 = 32 stars in all, and every other byte is kept.
Bytes masked(Bytes r)
{
    for (const SecretField &f : kSecrets)
        r.replace(f.offset, f.value.size(), f.value.size(), '*');
    return r;
}

// The values findSecret looks for in the trace output, in table order.
std::vector<Bytes> secretValues()
{
    std::vector<Bytes> values;
    for (const SecretField &f : kSecrets)
        values.push_back(f.value);
    return values;
}

// A settings write frame: the "#WSYS" header, the whole record, one checksum byte, then CR LF.
Bytes writeFrame()
{
    return "#WSYS" + record() + "\x5a\r\n";
}

// The checksum is masked too: with the rest of the record it would give a short secret away.
Bytes maskedWriteFrame()
{
    return "#WSYS" + masked(record()) + "*\r\n";
}

// A debug line is "RecGprs=", the payload length in decimal, ':' and the payload, then CR LF; the
// payload "\"NULL\"0001L0#1234[]" has 19 bytes, so it gives "RecGprs=19:" and a 32-byte line.
Bytes debugLine(const Bytes &payload)
{
    return "RecGprs=" + std::to_string(payload.size()) + ":" + payload + "\r\n";
}

// The settings read request; every case expects it in the sent text unmasked.
const Bytes kRead = "#RSYS\r\n";

// One event fed to the trace, in order; Close carries no bytes and becomes a note, not a block.
struct Step {
    enum Kind { Send, Receive, Close } kind;
    Bytes bytes;
};
Step send(Bytes b)
{
    return {Step::Send, std::move(b)};
}
Step receive(Bytes b)
{
    return {Step::Receive, std::move(b)};
}
const Step kClose{Step::Close, {}};

// Many debug lines, one batch each, of more bytes than the trace keeps in hand.
std::vector<Step> debugFlood()
{
    // Each payload is 6 + 4 + 9 = 19 bytes, since the numbers 1000–1799 all have four digits, so
    // each line is 32 bytes and the flood is 800 × 32 = 25,600 bytes.
    std::vector<Step> steps;
    for (int i = 0; i < 800; ++i)
        steps.push_back(receive(debugLine("\"NULL\"" + std::to_string(1000 + i) + "L0#1234[]")));
    return steps;
}

// The flood as one string, which is what the trace must show for it, since debug lines pass as
// they came.
Bytes joinedFlood()
{
    Bytes all;
    for (const Step &s : debugFlood())
        all += s.bytes;
    return all;
}

// One scenario: the steps to feed, and the sent and received text the parsed trace must give back.
struct Case {
    const char *name;
    std::vector<Step> steps;
    Bytes sent;  // as the trace must show them
    Bytes received;
    // Where it cannot yet be told where a record starts, the trace masks every place it may:
    // a byte shown as received may then be '*' too.
    bool moreMasked = false;
};

std::vector<Case> cases()
{
    // The record and its masked form are built once and shared by every case below.
    const Bytes r = record(), m = masked(record());
    // d1 is a 32-byte line and d2 a 31-byte one, since "\"ACK\"" is one byte shorter than
    // "\"NULL\"".
    const Bytes d1 = debugLine("\"NULL\"0001L0#1234[]"), d2 = debugLine("\"ACK\"0001L0#1234[]");
    // In every expected received text, each copy of the record is replaced by m at its own bytes,
    // whatever the batches were cut into; debug lines, the CR LF and other bytes stay as they
    // came.
    std::vector<Case> c = {
        {"the answer whole", {send(kRead), receive(r), kClose}, kRead, m},
        {"the answer in pieces, debug lines between them, one inside the password",
         {send(kRead), receive(r.substr(0, 2)), receive(d1), receive(r.substr(2, 198)),
          receive(d2 + r.substr(200, 100)), receive(r.substr(300) + d1), kClose},
         kRead,
         m.substr(0, 2) + d1 + m.substr(2, 198) + d2 + m.substr(200, 100) + m.substr(300) + d1},
        {"the answer cut inside a debug line's tag and length",
         {send(kRead), receive(r.substr(0, 120) + d1.substr(0, 5)), receive(d1.substr(5, 6)),
          receive(d1.substr(11) + r.substr(120)), kClose},
         kRead,
         m.substr(0, 120) + d1 + m.substr(120)},
        {"the request echoed by the line before the answer",
         {send(kRead), receive(kRead + r), kClose},
         kRead,
         kRead + m},
        {"the answer twice", {send(kRead), receive(r + r), kClose}, kRead, m + m},
        {"the answer with its CR LF, twice, the copy in pieces",
         {send(kRead), receive(r + "\r\n" + r.substr(0, 9)), receive(d2 + r.substr(9) + "\r\n"),
          kClose},
         kRead,
         m + "\r\n" + m.substr(0, 9) + d2 + m.substr(9) + "\r\n"},
        {"the answer only to the resend",
         {send(kRead), receive(d1), send(kRead), receive(r), kClose},
         kRead + kRead,
         d1 + m},
        {"a debug line begun before the request and ended after it",
         {receive("RecGprs=10:01234"), send(kRead), receive("56789\r\n" + r), kClose},
         kRead,
         "RecGprs=10:0123456789\r\n" + m},
        {"the next request ends the answer: what follows is shown as it came",
         {send(kRead), receive(r), send("#RD00\r\n"), receive("00:PW12OLD123\r\n")},
         kRead + "#RD00\r\n",
         m + "00:PW12OLD123\r\n"},
        {"the port closes while a password like a debug line's start is held",
         {send(kRead), receive("RecG"), kClose},
         kRead,
         "****"},
        {"a copy of the answer late, after many debug lines",
         [&] {
             // The record, then the whole flood, then a second copy of the record after it.
             std::vector<Step> s = {send(kRead), receive(r)};
             for (const Step &f : debugFlood())
                 s.push_back(f);
             s.push_back(receive(r));
             s.push_back(kClose);
             return s;
         }(),
         kRead, m + joinedFlood() + m},
        {"the answer with its CR LF, a copy of it late, after many debug lines",
         [&] {
             std::vector<Step> s = {send(kRead), receive(r + "\r\n")};
             for (const Step &f : debugFlood())
                 s.push_back(f);
             s.push_back(receive(r + "\r\n"));
             s.push_back(kClose);
             return s;
         }(),
         kRead, m + "\r\n" + joinedFlood() + m + "\r\n"},
        {"the same, the CR and the LF apart, many debug lines between them",
         [&] {
             // The CR ends the first batch and the LF opens the batch after the flood.
             std::vector<Step> s = {send(kRead), receive(r + "\r")};
             for (const Step &f : debugFlood())
                 s.push_back(f);
             s.push_back(receive("\n" + r + "\r\n"));
             s.push_back(kClose);
             return s;
         }(),
         // The CR alone may as well be the first byte of a copy: it is written masked, and the
         // copy is masked as if it came with and without the LF.
         kRead, m + "*" + joinedFlood() + "\n" + m + "\r\n", true},
        {"the same, every batch ending inside a debug line",
         [&] {
             // The first batch ends 5 bytes into the first debug line, and the rest of the flood
             // follows in 40-byte slices. A cut falls at 5 + 40k, and the line boundaries at
             // multiples of 32; 40k modulo 32 is always a multiple of 8, never 27, so no cut lands
             // on a boundary until the flood's end at 25,600.
             std::vector<Step> s = {send(kRead), receive(r + joinedFlood().substr(0, 5))};
             const Bytes flood = joinedFlood();
             for (std::size_t at = 5; at < flood.size(); at += 40)
                 s.push_back(receive(flood.substr(at, 40)));
             s.push_back(receive(r));
             s.push_back(kClose);
             return s;
         }(),
         kRead, m + joinedFlood() + m},
        {"a settings write after a read: the acknowledgement is no copy of the record",
         {send(kRead), receive(r), send(writeFrame()), receive("setok"), kClose},
         kRead + maskedWriteFrame(),
         m + "setok"},
        {"the same, many debug lines between the read and the write",
         [&] {
             // The read, the flood, then a write whose "setok" answer must pass unmasked.
             std::vector<Step> s = {send(kRead), receive(r)};
             for (const Step &f : debugFlood())
                 s.push_back(f);
             s.push_back(send(writeFrame()));
             s.push_back(receive("setok"));
             s.push_back(kClose);
             return s;
         }(),
         kRead + maskedWriteFrame(), m + joinedFlood() + "setok"},
        {"a settings write, acknowledged",
         {send(writeFrame()), receive("setok"), kClose},
         maskedWriteFrame(),
         "setok"},
        {"a settings write echoed by a loopback, a debug line inside the echo",
         {send(writeFrame()), receive(writeFrame().substr(0, 50) + d1),
          receive(writeFrame().substr(50)), kClose},
         maskedWriteFrame(),
         maskedWriteFrame().substr(0, 50) + d1 + maskedWriteFrame().substr(50)},
        {"a write frame typed into the console among other bytes",
         {send("xx" + writeFrame()), receive("setok")},
         "xx" + maskedWriteFrame(),
         "setok"},
        {"other traffic as it came",
         {send("#RMAC\r\n"), receive("PW12OLD123NEW456"), send("#RD00\r\n"),
          receive("00:GPRSPASSWORD1234\r\n")},
         "#RMAC\r\n#RD00\r\n",
         "PW12OLD123NEW456"
         "00:GPRSPASSWORD1234\r\n"},
    };
    return c;
}

TEST(TrafficTrace, SecretsOfTheSettingsRecordAreMaskedWhereverTheyCrossTheLine)
{
    // Each case gets a fresh text and trace, so nothing held by one case leaks into the next.
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        std::string text;
        // A fixed start; the clock advances 7 ms before each step, so each block's expected stamp
        // is taken from the same instant the trace's clock returns.
        auto now = std::chrono::system_clock::time_point(1'797'160'000'000ms);
        std::vector<std::pair<bool, std::string>> crossed;  // what crossed, and when
        {
            // The first callback collects each output line, the second is the clock the trace
            // stamps blocks with.
            TrafficTrace trace([&](const std::string &line) { text += line + '\n'; },
                               [&] { return now; });
            for (const Step &step : c.steps) {
                now += 7ms;
                if (step.kind == Step::Close) {
                    // A close adds no entry to crossed, since it gives a note rather than a block.
                    trace.closed(false);
                    continue;
                }
                // One entry for each send or batch, its direction and the stamp it must appear
                // under, in feed order.
                crossed.emplace_back(step.kind == Step::Send, localTimestamp(now));
                if (step.kind == Step::Send)
                    trace.sent(step.bytes);
                else
                    trace.received(step.bytes);
            }
        }
        const test::ReadTrace read = test::readTrace(text);
        // faults.front() is only streamed when the expectation fails, that is when faults holds at
        // least one entry.
        EXPECT_TRUE(read.faults.empty()) << read.faults.front();
        // The "port closed" note is expected only when the case ends with a Close step.
        const bool closes = c.steps.back().kind == Step::Close;
        EXPECT_EQ(read.notes,
                  closes ? std::vector<std::string>{"port closed"} : std::vector<std::string>{});
        EXPECT_EQ(read.sent(), c.sent);
        // Here a '*' may stand where the case expects a plain byte, so the check is byte by byte
        // at equal length, and the received text must still hold no secret value.
        if (c.moreMasked) {
            const Bytes got = read.received();
            ASSERT_EQ(got.size(), c.received.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(got[i] == c.received[i] || got[i] == '*') << i;
            EXPECT_FALSE(test::findSecret(got, secretValues()));
        } else {
            EXPECT_EQ(read.received(), c.received);
        }
        // One block for each send and each batch, in order, under the time it crossed.
        ASSERT_EQ(read.blocks.size(), crossed.size());
        for (std::size_t i = 0; i < crossed.size(); ++i) {
            EXPECT_EQ(read.blocks[i].sent, crossed[i].first) << i;
            EXPECT_EQ(read.blocks[i].stamp, crossed[i].second) << i;
        }
        // Cases whose expected text itself shows "PW12" as other traffic are left out of the
        // search over the whole output.
        if (c.sent.find("PW12") == Bytes::npos && c.received.find("PW12") == Bytes::npos) {
            const auto found = test::findSecret(text, secretValues());
            EXPECT_FALSE(found) << *found;
        }
    }
}

// A batch that ends inside a debug line holds the whole answer back. Once "cde" completes the
// 5-byte payload, the answer is written with the debug line in place. Record positions count only
// record bytes, so the GPRS password at 116 is still masked although a 17-byte debug line comes
// before it.
TEST(TrafficTrace, AnAnswerIsHeldOnlyWhileADebugLineInItIsUnfinished)
{
    std::string text;
    // No clock is given here; the stamps are not checked.
    TrafficTrace trace([&](const std::string &line) { text += line + '\n'; });
    const Bytes r = record();
    trace.sent(kRead);
    trace.received(r.substr(0, 100) + "RecGprs=5:ab");
    EXPECT_EQ(test::readTrace(text).received(), "") << "the batch ends inside a debug line";
    trace.received("cde\r\n" + r.substr(100));
    EXPECT_EQ(test::readTrace(text).received(),
              masked(r).substr(0, 100) + "RecGprs=5:abcde\r\n" + masked(r).substr(100));
}

// Masking by value starts only after learnRecord; until then even the password passes as it came.
TEST(TrafficTrace, KnownSecretsAreMaskedByValueAnywhereEvenSplitBetweenBatches)
{
    std::string text;
    TrafficTrace trace([&](const std::string &line) { text += line + '\n'; });
    const auto secrets = std::make_shared<SecretValues>();
    trace.followSecrets(secrets);
    trace.received("before PW12");
    EXPECT_EQ(test::readTrace(text).received(), "before PW12") << "not known yet";
    secrets->learnRecord(record());

    // "PW1" is the start of a known secret, so the batch is held.
    trace.received("xx PW1");
    EXPECT_EQ(test::readTrace(text).received(), "before PW12") << "the start of a secret waits";
    // The first batch is written as "xx ***" once "2" completes PW12; "OLD12" at the end of this
    // batch is the start of OLD123, so this batch waits in its turn.
    trace.received("2 OLD12");
    EXPECT_EQ(test::readTrace(text).received(), "before PW12xx ***")
        << "the first batch goes once it is judged, the second ends in another secret's start";
    trace.received("3 ");
    // The secret in a debug payload becomes 16 stars, and the length field stays "16".
    trace.received(debugLine("GPRSPASSWORD1234"));
    // Sent bytes are masked by value too.
    trace.sent("AT NEW456\r\n");
    // "NEW4" begins NEW456, so it is held.
    trace.received("NEW4");
    const Bytes judged = "before PW12xx ***2 ****** " + debugLine(Bytes(16, '*'));
    EXPECT_EQ(test::readTrace(text).received(), judged);
    EXPECT_EQ(test::readTrace(text).sent(), "AT ******\r\n");
    // flush writes what is held as it came.
    trace.flush();
    EXPECT_EQ(test::readTrace(text).received(), judged + "NEW4")
        << "at the end, the start of a secret alone is no secret";
    // Only the text after the first batch is searched, since "before PW12" was written before the
    // secrets were known.
    const std::string after = text.substr(text.find("xx "));
    const auto found = test::findSecret(after, secretValues());
    EXPECT_FALSE(found) << *found;
}

TEST(TrafficTrace, FollowingAnEngineARecordIsHeldUntilItIsDecodedOrTheCommandEnds)
{
    for (const bool decoded : {true, false}) {
        SCOPED_TRACE(decoded ? "decoded" : "the command ends without it");
        std::string text;
        TrafficTrace trace([&](const std::string &line) { text += line + '\n'; });
        const auto secrets = std::make_shared<SecretValues>();
        trace.followSecrets(secrets);
        // A late copy of another answer in front shifts the record off the places the
        // position-based masking knows.
        const Bytes late = "version 1.0 late copy\r\n";
        trace.sent(kRead);
        trace.received(late + record());
        // Following secrets, the answer is held whole while the record is not yet decoded.
        EXPECT_EQ(test::readTrace(text).received(), "");
        if (decoded)
            secrets->learnRecord(record());
        else
            secrets->commandEnded();
        const Bytes got = test::readTrace(text).received();
        // The late prefix and the record, 23 + 376 = 399 bytes, come out in full either way.
        EXPECT_EQ(got.size(), late.size() + 376);
        // Once decoded, the values are masked wherever they stand; when the command ends first,
        // the shifted secrets are shown unmasked.
        EXPECT_EQ(test::findSecret(got, secretValues()).has_value(), !decoded);
    }
}

// For a run that reads the settings: a copy of the unit's record that comes before anything
// asked for it is held until the record is decoded, or, when the run ends without it, taken for
// the record by its length alone.
TEST(TrafficTrace, HeldUntilARecordACopyOfItBeforeAnyRequestIsMasked)
{
    for (const bool decoded : {true, false}) {
        SCOPED_TRACE(decoded ? "decoded" : "the run ends without it");
        std::string text;
        TrafficTrace trace([&](const std::string &line) { text += line + '\n'; });
        const auto secrets = std::make_shared<SecretValues>();
        trace.followSecrets(secrets);
        // Called before opened, so even the opening note is held.
        trace.holdUntilRecord();
        trace.opened("/dev/ttyUSB0");
        trace.sent("#RMAC\r\n");
        // The 11 trailing bytes are "\r\n", "version" and "\r\n".
        trace.received(record() + "\r\nversion\r\n");
        EXPECT_EQ(text, "") << "nothing, not even the note of the opening, before the secrets";
        if (decoded)
            secrets->learnRecord(record());
        else
            trace.flush();
        const test::ReadTrace read = test::readTrace(text);
        EXPECT_EQ(read.sent(), "#RMAC\r\n");
        EXPECT_EQ(read.received().size(), 376u + 11u);
        const auto found = test::findSecret(text, secretValues());
        EXPECT_FALSE(found) << *found << "\n" << text;
    }
}

// A row is the name, '>' for sent or '<' for received, the byte count on the first row only, the
// offset in four hex digits, up to 16 hex bytes padded to the full 47-character width, and the
// bytes as text. Seven bytes take 7 × 3 − 1 = 20 characters, so 27 spaces pad them; one byte gives
// 45, four bytes 36. 0x7f and 0xff show as dots, '~' and the space as themselves.
TEST(TrafficTrace, LinesShowHexAndTextSixteenBytesEach)
{
    const std::string pad27(27, ' ');
    const struct {
        const char *name;
        bool sent;
        Bytes bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a request",
         true,
         "#RSYS\r\n",
         {"T > 7 bytes      0000  23 52 53 59 53 0d 0a" + pad27 + "  |#RSYS..|"}},
        {"one byte",
         false,
         Bytes(1, '\0'),
         {"T < 1 byte       0000  00" + std::string(45, ' ') + "  |.|"}},
        {"two rows, bytes outside the printable range as dots",
         false,
         Bytes("0123456789abcdef") + "\x7f\xff~ ",
         {"T < 20 bytes     0000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  "
          "|0123456789abcdef|",
          "T <              0010  7f ff 7e 20" + std::string(36, ' ') + "  |..~ |"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trace::formatBlock("T", c.sent, c.bytes), c.lines);
    }
    // A note is the name, '#' and the text.
    EXPECT_EQ(trace::formatNote("T", "cidctl 1.0: read"), "T # cidctl 1.0: read");
}

}  // namespace
}  // namespace cid
