// The line settings as terminal attributes and back, without a device: every format the value
// can hold, the speeds, and what a read-back that differs is called.

#include "link/linesettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace cid {
namespace {

// Attributes as a login terminal leaves them: whatever toTermios keeps of them must not matter.
termios cookedTerminal()
{
    // Every flag set here is one that the checks below require toTermios to clear or override, and
    // 1200 bit/s is a speed no case asks for, so anything that leaked through from these
    // attributes would fail a check.
    termios t{};
    t.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | INPCK | BRKINT;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
    t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    cfsetspeed(&t, B1200);
    return t;
}

TEST(LineSettingsMapping, EachFormatMapsOntoTheTerminalAndReadsBackAsItself)
{
    struct Case {
        const char *name;
        TByteSize size;
        TParity parity;
        TStopBits stop;
        // Only the five format bits are expected here; the result is masked with the same bits
        // before it is compared.
        tcflag_t cflag;  // of CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
    };
    const std::vector<Case> cases = {
        {"8N1", TByteSize::_8, TParity::None, TStopBits::_1, CS8},
        {"7E1", TByteSize::_7, TParity::Even, TStopBits::_1, CS7 | PARENB},
        {"7O2", TByteSize::_7, TParity::Odd, TStopBits::_2, CS7 | PARENB | PARODD | CSTOPB},
        {"8M1", TByteSize::_8, TParity::Mark, TStopBits::_1, CS8 | PARENB | PARODD | CMSPAR},
        {"8S1", TByteSize::_8, TParity::Space, TStopBits::_1, CS8 | PARENB | CMSPAR},
        {"6N1", TByteSize::_6, TParity::None, TStopBits::_1, CS6},
        {"5N2", TByteSize::_5, TParity::None, TStopBits::_2, CS5 | CSTOPB},
    };
    // Masking with exactly these bits ignores CLOCAL, CREAD and anything else toTermios sets, so
    // this comparison checks the byte format alone.
    const tcflag_t format = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LineSettings line;
        line.baudRate = 115200;
        line.byteSize = c.size;
        line.parity = c.parity;
        line.stopBits = c.stop;
        // Starting from the cooked terminal lets each case show that its cleared flags do not
        // survive, whatever the format.
        const Expected<termios> t = toTermios(line, cookedTerminal());
        ASSERT_TRUE(t.ok());
        EXPECT_EQ(t->c_cflag & format, c.cflag);
        EXPECT_EQ(cfgetospeed(&*t), static_cast<speed_t>(B115200));
        EXPECT_EQ(cfgetispeed(&*t), static_cast<speed_t>(B115200));
        // Raw, whatever the terminal was: no byte is translated, swallowed or echoed, no flow
        // control, no hang-up on close, the receiver on and the modem lines ignored.
        EXPECT_EQ(t->c_iflag & (ICRNL | IXON | IXOFF | ISTRIP | INPCK | BRKINT), 0u);
        EXPECT_EQ(t->c_oflag & OPOST, 0u);
        EXPECT_EQ(t->c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(t->c_cflag & (CRTSCTS | HUPCL), 0u);
        EXPECT_EQ(t->c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        // VMIN 1 with VTIME 0 makes a read wait for at least one byte with no inter-byte timer.
        EXPECT_EQ(t->c_cc[VMIN], 1);
        EXPECT_EQ(t->c_cc[VTIME], 0);

        LineSettings back = fromTermios(*t);
        EXPECT_EQ(back.baudRate, 115200u);
        EXPECT_EQ(back.byteSize, c.size);
        EXPECT_EQ(back.parity, c.parity);
        EXPECT_EQ(back.stopBits, c.stop);
        // lineMismatch uses the empty string to mean the two attributes agree, so attributes
        // compared with themselves must give it.
        EXPECT_EQ(lineMismatch(*t, *t), "");
    }
}

TEST(LineSettingsMapping, OneAndAHalfStopBitsBecomeTwoAndTheFlowCharactersAreKept)
{
    LineSettings line;
    // termios has no setting for one and a half stop bits, so the value is written as CSTOPB and
    // reads back as _2; this is the one format value that does not survive the round trip.
    line.stopBits = TStopBits::_1_5;
    line.xonChar = 'A';
    line.xoffChar = 'B';
    const Expected<termios> t = toTermios(line, termios{});
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t->c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
    EXPECT_EQ(t->c_cc[VSTART], 'A');
    EXPECT_EQ(t->c_cc[VSTOP], 'B');
    EXPECT_EQ(fromTermios(*t).stopBits, TStopBits::_2);
    EXPECT_EQ(fromTermios(*t).xonChar, 'A');
}

TEST(LineSettingsMapping, EverySpeedWithAConstantMapsBothWaysAndOthersAreRefused)
{
    // Rates that have a B constant map to it. The refused rates are 0, one between constants, one
    // just above a constant and one above the largest constant.
    const struct {
        std::uint32_t baud;
        std::optional<speed_t> speed;
    } cases[] = {
        {50, B50},
        {9600, B9600},
        {115200, B115200},
        {921600, B921600},
        {4000000, B4000000},
        {0, std::nullopt},
        {12345, std::nullopt},
        {115201, std::nullopt},
        {4000001, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.baud);
        EXPECT_EQ(speedOf(c.baud), c.speed);
        LineSettings line;
        line.baudRate = c.baud;
        const Expected<termios> t = toTermios(line, termios{});
        // toTermios fails exactly when speedOf has no constant. The error is Unsupported and names
        // the requested rate, so 12345 gives "Unsupported line speed: 12345 bit/s".
        EXPECT_EQ(t.ok(), c.speed.has_value());
        if (c.speed) {
            EXPECT_EQ(baudOf(*c.speed), c.baud);
            EXPECT_EQ(fromTermios(*t).baudRate, c.baud);
        } else {
            EXPECT_EQ(t.error().kind, ErrorKind::Unsupported);
            EXPECT_EQ(t.error().message,
                      "Unsupported line speed: " + std::to_string(c.baud) + " bit/s");
        }
    }
    // B0 has no rate, and speedOf(0) above has no constant either, so 0 maps in neither direction.
    EXPECT_EQ(baudOf(B0), std::nullopt);
}

TEST(LineSettingsMapping, AReadBackThatDiffersNamesEachPartThePortDidNotTake)
{
    LineSettings line;
    line.baudRate = 115200;
    line.byteSize = TByteSize::_7;
    line.parity = TParity::Even;
    line.stopBits = TStopBits::_2;
    // wanted is 7E2 at 115200 bit/s. Each case changes a copy of it the way a port might refuse
    // part of the request.
    const termios wanted = *toTermios(line, termios{});
    struct Case {
        const char *name;
        // A plain function pointer is enough because every change lambda captures nothing.
        void (*change)(termios &);
        std::string says;
    };
    // Each differing part reads "<wanted>, the port has <got>", parts are joined by "; ", and a
    // port speed with no rate is shown as "?".
    const std::vector<Case> cases = {
        {"the same", [](termios &) {}, ""},
        {"old speed kept", [](termios &t) { cfsetspeed(&t, B9600); },
         "speed 115200 bit/s, the port has 9600"},
        {"a speed we have no rate for", [](termios &t) { cfsetspeed(&t, B0); },
         "speed 115200 bit/s, the port has ?"},
        {"8N (a pty)", [](termios &t) { t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS8; },
         "7 data bits, the port has 8; parity even, the port has none"},
        {"odd for even", [](termios &t) { t.c_cflag |= PARODD; }, "parity even, the port has odd"},
        {"one stop bit", [](termios &t) { t.c_cflag &= ~CSTOPB; }, "2 stop bits, the port has 1"},
        // Only the line format counts: flags the driver adds of its own are no mismatch.
        {"flags outside the format",
         [](termios &t) {
             // IGNBRK is an input flag and HUPCL lies outside the five format bits, so neither
             // counts as a difference.
             t.c_iflag |= IGNBRK;
             t.c_cflag |= HUPCL;
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        termios got = wanted;
        c.change(got);
        EXPECT_EQ(lineMismatch(wanted, got), c.says);
    }
}

}  // namespace
}  // namespace cid
