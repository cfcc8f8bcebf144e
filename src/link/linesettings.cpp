/*
 * Converts LineSettings into termios attributes and back, and compares two attribute sets to word
 * what the port did not take. toTermios looks the rate up in kRates through speedOf, makes a copy
 * of the port's attributes raw and writes size, parity and stop bits. fromTermios reads the same
 * fields back through baudOf, dataBits and parityOf. lineMismatch masks the same fields of the
 * written and read-back attributes and words each difference with the same helpers, so both
 * directions agree on one encoding.
 */
#include "link/linesettings.h"

#include "base/translate.h"

namespace cid {

namespace {

struct Rate {
    std::uint32_t baud;
    speed_t speed;
};

// speedOf and baudOf scan this table from the front and return the first match; a rate missing
// here is an Unsupported error in toTermios and reads as 0 in fromTermios.
constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Indexed by the TByteSize value, so the enum order must match: _5 is 0 and gives CS5, _8 is 3 and
// gives CS8.
constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
// Every parity bit, cleared together in toTermios and compared together in lineMismatch, so a
// change in CMSPAR alone counts as a parity difference.
constexpr tcflag_t kParityBits = PARENB | PARODD | CMSPAR;

// Mark and Space both set CMSPAR and differ only in PARODD; parityOf undoes exactly this encoding.
tcflag_t parityBits(TParity parity)
{
    switch (parity) {
        case TParity::None:
            break;
        case TParity::Odd:
            return PARENB | PARODD;
        case TParity::Even:
            return PARENB;
        case TParity::Mark:
            return PARENB | CMSPAR | PARODD;
        case TParity::Space:
            return PARENB | CMSPAR;
    }
    return 0;
}

// PARENB is tested first, so PARODD or CMSPAR without it still reads as None.
TParity parityOf(tcflag_t cflag)
{
    if (!(cflag & PARENB))
        return TParity::None;
    if (cflag & CMSPAR)
        return (cflag & PARODD) ? TParity::Mark : TParity::Space;
    return (cflag & PARODD) ? TParity::Odd : TParity::Even;
}

// None, and any value the switch does not match, falls through to "none".
const char *parityName(TParity parity)
{
    switch (parity) {
        case TParity::None:
            break;
        case TParity::Odd:
            return "odd";
        case TParity::Even:
            return "even";
        case TParity::Mark:
            return "mark";
        case TParity::Space:
            return "space";
    }
    return "none";
}

// A constant not in kRates shows as "?" in a mismatch message.
std::string speedText(speed_t speed)
{
    const std::optional<std::uint32_t> baud = baudOf(speed);
    return baud ? std::to_string(*baud) : "?";
}

// The default takes CS8 and anything else; fromTermios subtracts 5 from the result, so CS7 gives
// 7, then index 2, which is TByteSize::_7.
int dataBits(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
        case CS5:
            return 5;
        case CS6:
            return 6;
        case CS7:
            return 7;
        default:
            return 8;
    }
}

}  // namespace

std::optional<speed_t> speedOf(std::uint32_t baud)
{
    for (const Rate &r : kRates) {
        if (r.baud == baud)
            return r.speed;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> baudOf(speed_t speed)
{
    for (const Rate &r : kRates) {
        if (r.speed == speed)
            return r.baud;
    }
    return std::nullopt;
}

Expected<termios> toTermios(const LineSettings &line, const termios &base)
{
    const std::optional<speed_t> speed = speedOf(line.baudRate);
    if (!speed)
        return makeError(ErrorKind::Unsupported,
                         fillArguments(translate("cid::Link", "Unsupported line speed: %1 bit/s"),
                                       {std::to_string(line.baudRate)}));
    // Starting from the port's own attributes keeps the fields this function does not set as the
    // port had them.
    termios t = base;
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP | IGNBRK | BRKINT);
    // The old size, parity and stop fields must be cleared before the new ones are ORed in, or an
    // old CS7 and a new CS8 would mix.
    t.c_cflag &= ~(CSIZE | kParityBits | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, *speed);
    cfsetospeed(&t, *speed);
    // The byteSize value indexes kSizes, so the enum must stay in order and within its four
    // values.
    t.c_cflag |= kSizes[static_cast<int>(line.byteSize)];
    t.c_cflag |= parityBits(line.parity);
    // Both _1_5 and _2 set CSTOPB, so fromTermios can only return _1 or _2.
    if (line.stopBits != TStopBits::_1)
        t.c_cflag |= CSTOPB;  // the line knows no one and a half; two is the nearest
    t.c_cc[VSTART] = static_cast<cc_t>(line.xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(line.xoffChar);
    // VMIN 1 with VTIME 0: a read waits for at least one byte and has no inter-byte timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

LineSettings fromTermios(const termios &t)
{
    LineSettings line;
    // A constant baudOf does not know becomes 0 bit/s rather than an error.
    line.baudRate = baudOf(cfgetospeed(&t)).value_or(0);
    line.byteSize = static_cast<TByteSize>(dataBits(t.c_cflag) - 5);
    line.parity = parityOf(t.c_cflag);
    line.stopBits = (t.c_cflag & CSTOPB) ? TStopBits::_2 : TStopBits::_1;
    line.xonChar = static_cast<char>(t.c_cc[VSTART]);
    line.xoffChar = static_cast<char>(t.c_cc[VSTOP]);
    return line;
}

// Each differing field adds one part through add, which puts "; " before every part but the first.
std::string lineMismatch(const termios &wanted, const termios &got)
{
    std::string out;
    const auto add = [&out](std::string part) {
        if (!out.empty())
            out += "; ";
        out += part;
    };
    // Input speed is compared only when the output speeds agree, so the message holds at most one
    // speed part.
    if (cfgetospeed(&wanted) != cfgetospeed(&got)) {
        add(fillArguments(translate("cid::Link", "speed %1 bit/s, the port has %2"),
                          {speedText(cfgetospeed(&wanted)), speedText(cfgetospeed(&got))}));
    } else if (cfgetispeed(&wanted) != cfgetispeed(&got)) {
        add(fillArguments(translate("cid::Link", "input speed %1 bit/s, the port has %2"),
                          {speedText(cfgetispeed(&wanted)), speedText(cfgetispeed(&got))}));
    }
    if ((wanted.c_cflag & CSIZE) != (got.c_cflag & CSIZE)) {
        add(fillArguments(
            translate("cid::Link", "%1 data bits, the port has %2"),
            {std::to_string(dataBits(wanted.c_cflag)), std::to_string(dataBits(got.c_cflag))}));
    }
    if ((wanted.c_cflag & kParityBits) != (got.c_cflag & kParityBits)) {
        add(fillArguments(
            translate("cid::Link", "parity %1, the port has %2"),
            {parityName(parityOf(wanted.c_cflag)), parityName(parityOf(got.c_cflag))}));
    }
    if ((wanted.c_cflag & CSTOPB) != (got.c_cflag & CSTOPB)) {
        add(fillArguments(
            translate("cid::Link", "%1 stop bits, the port has %2"),
            {(wanted.c_cflag & CSTOPB) ? "2" : "1", (got.c_cflag & CSTOPB) ? "2" : "1"}));
    }
    return out;
}

}  // namespace cid
