#pragma once

// The line settings of a serial port as one value, and their mapping onto the terminal
// attributes, both ways. Nothing here touches a device: the serial component writes what
// toTermios makes, reads the port back, and lineMismatch tells whether the driver took it.

#include <cstdint>
#include <optional>
#include <string>
#include <termios.h>

#include "base/expected.h"

namespace cid {

enum class TByteSize : std::uint8_t { _5, _6, _7, _8 };
enum class TParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class TStopBits : std::uint8_t { _1, _1_5, _2 };

struct LineSettings {
    std::uint32_t baudRate = 9600;
    TByteSize byteSize = TByteSize::_8;
    TParity parity = TParity::None;
    TStopBits stopBits = TStopBits::_1;
    char xonChar = 0x11;
    char xoffChar = 0x13;
    // Kept for the link host's settings; a termios line has no place for them, so they reach
    // no driver.
    std::uint16_t xonLimit = 500;
    std::uint16_t xoffLimit = 500;
    char replacedChar = 0x00;

    bool operator==(const LineSettings &) const = default;
};

// The termios speed constant of a rate in bit/s; nullopt for a rate the system has no constant
// for.
std::optional<speed_t> speedOf(std::uint32_t baud);
// The rate in bit/s of a termios speed constant; nullopt for one we do not know.
std::optional<std::uint32_t> baudOf(speed_t speed);

// `base` (the attributes the port has) made raw and set to `line`: nothing translates, echoes or
// swallows a byte (0x0D, 0x11, 0x13 included), no flow control, the receiver on, modem control
// lines ignored, reads of one byte at a time. A speed the system has no constant for is an
// Unsupported error: the line is never left at the speed it had.
Expected<termios> toTermios(const LineSettings &line, const termios &base);

// What the attributes say of the line format. A speed we do not know reads as 0 bit/s; one and
// a half stop bits cannot be told from two, and read as two.
LineSettings fromTermios(const termios &t);

// What of the line format the port did not take, comparing what was written with what it reads
// back: "speed 115200 bit/s, the port has 9600", one part per difference, joined by "; ". Empty
// when the port took speed, data bits, parity and stop bits as written.
std::string lineMismatch(const termios &wanted, const termios &got);

}  // namespace cid
