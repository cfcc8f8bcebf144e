/*
 * Drives the simulator's device model only through feed(), which takes any chunk of serial bytes
 * and returns the replies that chunk completed, then checks the stored record, the entries, the
 * revision and the bytes the parser holds. Small helpers build requests as a host would, so each
 * case states the wire bytes it sends and the bytes it expects back. The parser is tested for
 * splitting requests at any chunking, skipping noise and unknown commands, bounding what it holds
 * and dropping half-received requests on idle(). State is round-tripped through serialize() and
 * deserialize(), and damaged or forged files must be refused without changing the model.
 */
#include "sim/devicemodel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cid::sim {
namespace {

using Replies = std::vector<Bytes>;

const Bytes kOk = "OK\r\n";
const Bytes kError = "ERROR\r\n";
const Bytes kDefaultVersion = "#RMAC:NEXO-CID-200|VERSION:|V1.2-20190315|IMEI:|869170031234561\r\n";

// A blank entry reads back as its two-digit number, a colon, five 0xFF bytes where the two fixed
// fields would be, no text and CR LF: "07" gives "07:", those five bytes and the line end.
Bytes blankRead(const char *number)
{
    return Bytes(number) + ":\xFF\xFF\xFF\xFF\xFF\r\n";
}

// XOR of every byte, 0 for an empty view; writeFrame applies it to the record alone, not to the
// "#WSYS" header.
std::uint8_t xorOf(BytesView bytes)
{
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

// Layout: "#WSYS", the record, one checksum byte, then a two-byte end. flipChecksum is XORed into
// the checksum to damage it: 0x01 flips one bit, 0xFF inverts it, 0 leaves it right.
Bytes writeFrame(const Bytes &record, std::uint8_t flipChecksum = 0, BytesView end = "\r\n")
{
    Bytes frame = "#WSYS" + record;
    frame += static_cast<char>(xorOf(record) ^ flipChecksum);
    frame += end;
    return frame;
}

// A record no default could be mistaken for, with line ends, '#' and a whole request inside.
Bytes awkwardRecord()
{
    Bytes record;
    for (std::size_t i = 0; i < kRecordSize; ++i)
        record += static_cast<char>((i * 37 + 11) & 0xFF);
    record.replace(100, 2, "\r\n");
    // "#RSYS\r\n" is seven bytes, so bytes 200 to 206 become a whole read request that must not be
    // answered from inside a write frame.
    record.replace(200, 7, "#RSYS\r\n");
    record.replace(300, 2, "\r\n");
    return record;
}

TEST(DeviceModel, VersionReplyPutsIdentityAtItsColumns)
{
    struct Case {
        Identity identity;
        Bytes expected;
    };
    // Columns: "#RMAC:" ends at 6, the model takes 12, "|VERSION:|" ends at 28, the version takes
    // 13, "|IMEI:|" ends at 48, the IMEI takes 15, and CR LF makes 65. Short values are padded
    // with spaces and long ones cut: the 16-letter model keeps "ABCDEFGHIJKL".
    const std::vector<Case> cases = {
        {Identity{}, kDefaultVersion},
        {Identity{"GC8", "V2", "1"},
         "#RMAC:GC8         |VERSION:|V2           |IMEI:|1              \r\n"},
        {Identity{"ABCDEFGHIJKLMNOP", "0123456789ABCDEF", "86917003123456789"},
         "#RMAC:ABCDEFGHIJKL|VERSION:|0123456789ABC|IMEI:|869170031234567\r\n"},
    };
    for (const Case &c : cases) {
        DeviceModel model(c.identity);
        const Replies replies = model.feed("#RMAC\r\n");
        ASSERT_EQ(replies.size(), 1u);
        const Bytes &reply = replies[0];
        EXPECT_EQ(reply, c.expected);
        // Asserted before the substr checks, so a short reply stops the case instead of letting
        // substr throw on a start past the end.
        ASSERT_EQ(reply.size(), 65u);
        EXPECT_EQ(reply.substr(6, 12), c.expected.substr(6, 12));
        EXPECT_EQ(reply.substr(28, 13), c.expected.substr(28, 13));
        EXPECT_EQ(reply.substr(48, 15), c.expected.substr(48, 15));
    }
}

TEST(DeviceModel, FactoryRecordHasPasswordPortsAndEmptyTexts)
{
    // Built by hand, so the test pins the factory bytes down instead of comparing factoryRecord()
    // with itself.
    Bytes expected(kRecordSize, '\0');
    expected.replace(0, 4, "5820");
    expected.replace(48, 2, "\xD2\x04");
    expected.replace(82, 2, "\xD2\x04");
    expected[373] = 0x30;
    expected.replace(374, 2, "\xFF\xFF");

    DeviceModel model;
    EXPECT_EQ(model.record(), expected);
    // A settings read answers with the whole record and a CR LF, nothing before it.
    EXPECT_EQ(model.feed("#RSYS\r\n"), Replies{expected + "\r\n"});
    for (int i = 0; i < kEntryCount; ++i)
        EXPECT_TRUE(model.entry(i).isBlank()) << i;
}

TEST(DeviceModel, SettingsWriteStoresRecordHoldingLineEnds)
{
    DeviceModel model;
    const Bytes record = awkwardRecord();
    const Bytes frame = writeFrame(record);
    // Frames are read by length, so this checks that the helper builds exactly the size the model
    // waits for.
    ASSERT_EQ(frame.size(), kWriteFrameSize);

    EXPECT_EQ(model.feed(frame), Replies{kOk});
    EXPECT_EQ(model.record(), record);
    // The CR LF pairs and the "#RSYS" inside the record did not end the frame early: nothing is
    // left waiting.
    EXPECT_FALSE(model.hasPartialRequest());
    EXPECT_EQ(model.feed("#RSYS\r\n"), Replies{record + "\r\n"});
}

TEST(DeviceModel, AUnitIgnoringWritesAcknowledgesThemAndKeepsWhatItHeld)
{
    struct Case {
        const char *name;
        Bytes request;
        Bytes reply;
    };
    // Even while ignoring writes, the model still checks a settings frame: a bad checksum gets
    // ERROR, while good writes and a clear get OK.
    const std::vector<Case> cases = {
        {"settings write", writeFrame(awkwardRecord()), kOk},
        {"entry write", "#WD0701002Hall\r\n", kOk},
        {"entry clear", "#WD07\r\n", kOk},
        {"damaged settings write", writeFrame(awkwardRecord(), 0x01), kError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceModel model;
        // Entry 7 is written before ignoring starts, so each case has stored state that its write
        // could change.
        ASSERT_EQ(model.feed("#WD0701002Hall\r\n"), Replies{kOk});
        const Bytes record = model.record();
        const SmsEntry entry = model.entry(7);
        const std::uint64_t revision = model.revision();
        model.setIgnoreWrites(true);
        EXPECT_EQ(model.feed(c.request), Replies{c.reply});
        EXPECT_EQ(model.record(), record);
        EXPECT_EQ(model.entry(7), entry);
        EXPECT_EQ(model.revision(), revision) << "nothing to save";
        // Reads still work while writes are ignored and return the entry written before.
        EXPECT_EQ(model.feed("#RD07\r\n"), Replies{"07:01002Hall\r\n"});
    }
}

TEST(DeviceModel, SettingsWriteRefusesDamagedFrames)
{
    struct Case {
        const char *name;
        Bytes frame;
    };
    const Bytes record = awkwardRecord();
    const std::vector<Case> cases = {
        {"checksum off by one bit", writeFrame(record, 0x01)},
        {"checksum inverted", writeFrame(record, 0xFF)},
        {"no line feed at the end", writeFrame(record, 0, "\r\r")},
        {"no line end at all", writeFrame(record, 0, "AB")},
    };
    for (const Case &c : cases) {
        DeviceModel model;
        EXPECT_EQ(model.feed(c.frame), Replies{kError}) << c.name;
        // A refused frame leaves a fresh model's factory record and revision 0, so nothing counts
        // as changed.
        EXPECT_EQ(model.record(), DeviceModel::factoryRecord()) << c.name;
        EXPECT_EQ(model.revision(), 0u) << c.name;
        // The refused frame is gone whole: the next request is read from its own start.
        EXPECT_EQ(model.feed("#RMAC\r\n"), Replies{kDefaultVersion}) << c.name;
    }
}

TEST(DeviceModel, RequestsArrivingByteByByteAreAnsweredOnTheirLastByte)
{
    const Bytes record = awkwardRecord();
    const std::vector<Bytes> requests = {writeFrame(record), "#RMAC\r\n", "#WD0301002Back door\r\n",
                                         "#RD03\r\n", "#RSYS\r\n"};
    const Replies expected = {kOk, kDefaultVersion, kOk, "03:01002Back door\r\n", record + "\r\n"};

    DeviceModel model;
    // Each request is fed one byte at a time; every byte but the last must give no reply,
    // including the CR LF pairs inside the settings record.
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const Bytes &request = requests[r];
        for (std::size_t i = 0; i < request.size(); ++i) {
            const Replies replies = model.feed(request.substr(i, 1));
            if (i + 1 < request.size()) {
                ASSERT_TRUE(replies.empty()) << "request " << r << " answered at byte " << i;
            } else {
                EXPECT_EQ(replies, Replies{expected[r]}) << "request " << r;
            }
        }
    }
    // requestCount counts answered requests, here five.
    EXPECT_EQ(model.requestCount(), requests.size());
}

TEST(DeviceModel, SeveralRequestsInOneChunkAreAnsweredInOrder)
{
    DeviceModel model;
    // "setok" has no line end. The second "#RD00" reads blank because "#REFA" cleared entry 0,
    // written two requests earlier.
    const Replies replies = model.feed("#RMAC\r\n#WD0001001A\r\n#RD00\r\n#REFA\r\n#RD00\r\n");
    EXPECT_EQ(replies, (Replies{kDefaultVersion, kOk, "00:01001A\r\n", "setok", blankRead("00")}));
    EXPECT_EQ(model.requestCount(), 5u);
}

TEST(DeviceModel, EntriesReadBackAsWritten)
{
    // One model, one script: each step builds on the ones before it.
    struct Step {
        Bytes request;
        Bytes reply;
    };
    // A write is "#WD", a two-digit entry number, a two-byte and a three-byte field, then the text
    // up to CR LF: "#WD0701005ABC" stores "01", "005" and "ABC" in entry 7. The explicit lengths
    // 20 and 18 keep the NUL bytes that would end a plain literal; fields are taken by position,
    // so NUL, 0xFF and "#RMAC" inside them come back as written.
    const std::vector<Step> script = {
        {"#RD00\r\n", blankRead("00")},
        {"#RD63\r\n", blankRead("63")},
        {"#WD0701005ABC\r\n", kOk},
        {"#RD07\r\n", "07:01005ABC\r\n"},
        {"#WD6312345\r\n", kOk},  // partition and zone, no text
        {"#RD63\r\n", "63:12345\r\n"},
        {Bytes("#WD10\x00\xFF\x00\x01\x02Msg \xFF\x00 x\r\n", 20), kOk},
        {"#RD10\r\n", Bytes("10:\x00\xFF\x00\x01\x02Msg \xFF\x00 x\r\n", 18)},
        {"#WD20BF00CAlarm #RMAC in text\r\n", kOk},
        {"#RD20\r\n", "20:BF00CAlarm #RMAC in text\r\n"},
        {"#WD07\r\n", kOk},  // no payload empties the entry
        {"#RD07\r\n", blankRead("07")},
        {"#WD0701005ABC\r\n", kOk},
        {"#WD0702006New\r\n", kOk},  // a second write replaces the first
        {"#RD07\r\n", "07:02006New\r\n"},
    };
    DeviceModel model;
    for (const Step &step : script)
        EXPECT_EQ(model.feed(step.request), Replies{step.reply}) << step.request;

    EXPECT_EQ(model.entry(7), (SmsEntry{"02", "006", "New"}));
    EXPECT_EQ(model.entry(63), (SmsEntry{"12", "345", ""}));
    EXPECT_EQ(model.entry(20), (SmsEntry{"BF", "00C", "Alarm #RMAC in text"}));
    // Entries the script never wrote, the neighbours of written ones included, stay blank.
    for (int i : {0, 1, 6, 8, 9, 11, 19, 21, 62})
        EXPECT_TRUE(model.entry(i).isBlank()) << i;
}

TEST(DeviceModel, MalformedEntryRequestsAreRefusedWithoutChange)
{
    // Refused: numbers outside 00 to 63, not exactly two decimal digits, or with a space or sign,
    // and writes whose payload is shorter than the five bytes of the two fixed fields: "#WD0501"
    // has two, "#WD050100" four, "#WD05X" one.
    const std::vector<Bytes> requests = {
        "#RD64\r\n",         "#RD99\r\n",   "#RD7\r\n",      "#RD\r\n",
        "#RD007\r\n",        "#RDx1\r\n",   "#RD-1\r\n",     "#WD64\r\n",
        "#WD6401005ABC\r\n", "#WD7\r\n",    "#WD\r\n",       "#WD-101005ABC\r\n",
        "#WD 701005ABC\r\n", "#WD0501\r\n", "#WD050100\r\n", "#WD05X\r\n",
    };
    for (const Bytes &request : requests) {
        DeviceModel model;
        // Entry 5 is filled first so each refusal can be shown to keep it; the revision is taken
        // after that write.
        model.feed("#WD0501005Keep\r\n");
        const std::uint64_t revision = model.revision();
        EXPECT_EQ(model.feed(request), Replies{kError}) << request;
        EXPECT_EQ(model.revision(), revision) << request;
        EXPECT_EQ(model.entry(5), (SmsEntry{"01", "005", "Keep"})) << request;
        for (int i = 0; i < kEntryCount; ++i) {
            if (i != 5) {
                EXPECT_TRUE(model.entry(i).isBlank()) << request << " entry " << i;
            }
        }
    }
}

TEST(DeviceModel, FactoryResetRepliesSetokAndRestoresDefaults)
{
    DeviceModel model;
    ASSERT_EQ(model.feed(writeFrame(awkwardRecord())), Replies{kOk});
    // Two writes in one chunk, to the first and last entries, give the reset something to clear at
    // both ends.
    ASSERT_EQ(model.feed("#WD0001001First\r\n#WD6309999Last\r\n"), (Replies{kOk, kOk}));

    const Replies replies = model.feed("#REFA\r\n");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], Bytes("setok"));
    EXPECT_EQ(model.record(), DeviceModel::factoryRecord());
    for (int i = 0; i < kEntryCount; ++i)
        EXPECT_TRUE(model.entry(i).isBlank()) << i;
}

TEST(DeviceModel, NoiseAndUnknownCommandsAreSkipped)
{
    struct Case {
        const char *name;
        Bytes input;
        Replies replies;
    };
    // Only CR LF ends a text request, and a new '#' drops what came before it: "#RMAC\n#RMAC\r\n"
    // and "#x#RMAC\r\n" each get one reply. Unknown or lower-case commands, a trailing space and
    // overlong lines get no reply at all, not ERROR.
    const std::vector<Case> cases = {
        {"bytes before the hash", Bytes("\x00\xFFnoise\r\n#RMAC\r\n", 16), {kDefaultVersion}},
        {"unknown command first", "#HELLO\r\n#REFA\r\n", {"setok"}},
        {"stray hash in front", "#x#RMAC\r\n", {kDefaultVersion}},
        {"lower case is unknown", "#rmac\r\n#rsys\r\n", {}},
        {"bare line feed", "#RMAC\n#RMAC\r\n", {kDefaultVersion}},
        {"trailing space", "#RMAC \r\n", {}},
        {"empty lines", "\r\n\r\n#\r\n#REFA\r\n", {"setok"}},
        {"no hash at all", Bytes(5000, 'z'), {}},
        {"overlong line", "#WD0001001" + Bytes(5000, 'm') + "\r\n#REFA\r\n", {"setok"}},
    };
    for (const Case &c : cases) {
        DeviceModel model;
        EXPECT_EQ(model.feed(c.input), c.replies) << c.name;
        // Skipped input is not counted: requestCount matches the replies given.
        EXPECT_EQ(model.requestCount(), c.replies.size()) << c.name;
        // And nothing is held over for the next feed.
        EXPECT_FALSE(model.hasPartialRequest()) << c.name;
    }
}

TEST(DeviceModel, TruncatedSettingsWriteIsDroppedWhenTheLineGoesQuiet)
{
    DeviceModel model;
    const Bytes frame = writeFrame(awkwardRecord());
    // 150 bytes are fewer than a full frame, so the model waits for the rest.
    model.feed(frame.substr(0, 150));
    // Counted by length, the frame takes the next request as record bytes.
    EXPECT_TRUE(model.feed("#RMAC\r\n").empty());
    EXPECT_TRUE(model.hasPartialRequest());

    // idle() stands for a quiet line: it drops the unfinished frame, so the next "#RMAC" is read
    // from its own start and the record stays at factory values.
    model.idle();
    EXPECT_FALSE(model.hasPartialRequest());
    EXPECT_EQ(model.feed("#RMAC\r\n"), Replies{kDefaultVersion});
    EXPECT_EQ(model.record(), DeviceModel::factoryRecord());
}

TEST(DeviceModel, PartialTextRequestIsDroppedByIdle)
{
    DeviceModel model;
    model.feed("#RD0");
    model.idle();
    // Without the idle this would read "#RD0#RMAC" and answer an error.
    EXPECT_EQ(model.feed("#RMAC\r\n"), Replies{kDefaultVersion});
}

TEST(DeviceModel, OverlongRequestIsDroppedAndHeldBytesStayBounded)
{
    const Bytes noise = "#" + Bytes(20000, 'A');
    // The same 20001 bytes go in whole, one byte at a time, and in chunks of 333 and 4097, so the
    // bound is checked at many different chunk boundaries.
    for (std::size_t chunk : {noise.size(), std::size_t{1}, std::size_t{333}, std::size_t{4097}}) {
        DeviceModel model;
        for (std::size_t at = 0; at < noise.size(); at += chunk) {
            EXPECT_TRUE(model.feed(BytesView(noise).substr(at, chunk)).empty());
            ASSERT_LE(model.partialSize(), kMaxRequestSize) << "chunk " << chunk;
        }
        // The CR LF ends the dropped line, and the following request is answered normally.
        EXPECT_EQ(model.feed("\r\n#RMAC\r\n"), Replies{kDefaultVersion}) << "chunk " << chunk;
    }
}

TEST(DeviceModel, RequestAfterOverlongNoiseInTheSameChunkIsAnswered)
{
    DeviceModel model;
    // The overlong run is dropped, and the '#' of "#RMAC" starts a new request within the same
    // feed call.
    EXPECT_EQ(model.feed("#" + Bytes(9000, 'A') + "#RMAC\r\n"), Replies{kDefaultVersion});
}

// FNV-1a, as the state file's trailer uses, so a test can forge a file that passes the hash.
std::uint32_t fnv1a(BytesView bytes)
{
    // 2166136261 and 16777619 are the 32-bit FNV offset basis and prime; each byte is XORed in
    // before the multiply, as FNV-1a does.
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

Bytes withTrailer(const Bytes &body)
{
    // Eight hex digits plus the NUL that snprintf writes.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(fnv1a(body)));
    // The trailer is the body's hash as eight lowercase hex digits and a newline, nine bytes in
    // all, which is why the damaged-state test cuts 9 bytes to get the body back.
    return body + text + "\n";
}

DeviceModel modelWithState()
{
    // Feed results are ignored; what matters is the state: a non-factory record, entry 0 with NUL,
    // 0xFF and CR bytes in its fields, a 300-byte text in entry 31, and entry 63 with no text.
    DeviceModel model;
    model.feed(writeFrame(awkwardRecord()));
    model.feed(Bytes("#WD00\xFF\x00\x00\x0D\x01\x00text\r\n", 17));
    model.feed("#WD3101001" + Bytes(300, 'm') + "\r\n");
    model.feed("#WD6312345\r\n");
    return model;
}

TEST(DeviceModel, StateSurvivesSerializeAndDeserialize)
{
    const DeviceModel original = modelWithState();
    DeviceModel restored;
    // The round trip must restore the record and every entry byte for byte.
    ASSERT_TRUE(restored.deserialize(original.serialize()));
    EXPECT_EQ(restored.record(), original.record());
    for (int i = 0; i < kEntryCount; ++i)
        EXPECT_EQ(restored.entry(i), original.entry(i)) << i;
    EXPECT_EQ(restored.entry(0),
              (SmsEntry{Bytes("\xFF\x00", 2), Bytes("\x00\x0D\x01", 3), Bytes("\x00text", 5)}));
    EXPECT_EQ(restored.entry(31).message, Bytes(300, 'm'));
    // Serializing again gives identical bytes, so a reloaded state would be saved unchanged.
    EXPECT_EQ(restored.serialize(), original.serialize());
}

TEST(DeviceModel, DamagedStateIsRefusedAndLeavesTheModelAlone)
{
    const Bytes good = modelWithState().serialize();
    // Strips the nine-byte hash trailer so forged bodies can get a fresh, matching one.
    const Bytes body = good.substr(0, good.size() - 9);
    // Entry 0's length field sits right after the magic line, the record and its 5 bytes.
    const std::size_t firstLength = std::string("cidsim-state 1\n").size() + kRecordSize + 5;
    Bytes hugeLength = body;
    // Two 0xFF bytes at the start of that field make entry 0's length far larger than the file,
    // though withTrailer gives it a valid hash.
    hugeLength[firstLength] = '\xFF';
    hugeLength[firstLength + 1] = '\xFF';
    Bytes flipped = good;
    // Flipping bit 0x20 of the middle byte changes the data but not the size, so only the hash can
    // catch it.
    flipped[flipped.size() / 2] ^= 0x20;
    Bytes flippedInRecord = good;
    // 15 skips the magic line, so this flips one bit 20 bytes into the record.
    flippedInRecord[15 + 20] ^= 0x01;

    struct Case {
        const char *name;
        Bytes state;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"magic only", "cidsim-state 1\n"},
        {"cut by one byte", good.substr(0, good.size() - 1)},
        {"cut in the table", good.substr(0, good.size() / 2)},
        {"one byte flipped", flipped},
        {"one record bit flipped", flippedInRecord},
        {"other version", "cidsim-state 2\n" + good.substr(15)},
        {"extra bytes after", good + "x"},
        {"hash fits, length runs off the end", withTrailer(hugeLength)},
        {"hash fits, bytes left over", withTrailer(body + "junk")},
        {"hash fits, table missing", withTrailer(body.substr(0, 15 + kRecordSize))},
    };
    for (const Case &c : cases) {
        DeviceModel fresh;
        // A refused file leaves a fresh model at its factory record and blank entries.
        EXPECT_FALSE(fresh.deserialize(c.state)) << c.name;
        EXPECT_EQ(fresh.record(), DeviceModel::factoryRecord()) << c.name;
        EXPECT_TRUE(fresh.entry(0).isBlank()) << c.name;

        // A model holding a written entry must keep it too, so a refused file loads nothing
        // partway.
        DeviceModel used;
        used.feed("#WD0101001Keep\r\n");
        EXPECT_FALSE(used.deserialize(c.state)) << c.name;
        EXPECT_EQ(used.entry(1), (SmsEntry{"01", "001", "Keep"})) << c.name;
    }
    // The forged files differ from a good one only in the way each case names.
    DeviceModel check;
    EXPECT_TRUE(check.deserialize(withTrailer(body)));
}

TEST(GprsDebugLine, FormatsTagLengthAndPayload)
{
    struct Case {
        GprsDirection direction;
        Bytes payload;
        Bytes expected;
    };
    // A line is the direction's tag, the payload length in decimal, a colon, the raw payload and
    // CR LF; line ends inside the payload stay as they are, and a payload over 999 bytes is cut to
    // 999, with the length saying 999.
    const std::vector<Case> cases = {
        {GprsDirection::Received, "hello", "RecGprs=5:hello\r\n"},
        {GprsDirection::Sent, "0123456789AB", "SendGprs=12:0123456789AB\r\n"},
        {GprsDirection::Received, "", "RecGprs=0:\r\n"},
        {GprsDirection::Sent, Bytes("\x00\r\n\xFF", 4), Bytes("SendGprs=4:\x00\r\n\xFF\r\n", 17)},
        {GprsDirection::Sent, Bytes(999, 'x'), "SendGprs=999:" + Bytes(999, 'x') + "\r\n"},
        {GprsDirection::Received, Bytes(1200, 'y'), "RecGprs=999:" + Bytes(999, 'y') + "\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gprsDebugLine(c.direction, c.payload), c.expected) << c.payload.size();
}

}  // namespace
}  // namespace cid::sim
