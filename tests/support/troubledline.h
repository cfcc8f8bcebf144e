#pragma once

// A line in trouble, on a real pty: the system calls as they are, except that the driver's line
// counters (TIOCGICOUNT; a pty keeps none) say what the test sets, and writes fail on demand.
// One line at a time: the settings are the process's own, and each test sets them afresh.

#include <linux/serial.h>

#include "link/sysapi.h"

namespace cid::test {

struct LineTrouble {
    // What the counters say at the first `cleanLooks` looks (the open's probe and the reader's
    // first look), and from then on.
    serial_icounter_struct before{};
    serial_icounter_struct after{};
    int cleanLooks = 2;
    // Writes fail with this errno; 0: they go through.
    int writeErrno = 0;
};

// The system-call table of the line. Its trouble is what setLineTrouble gave last.
const SysApi &troubledLine();
void setLineTrouble(const LineTrouble &trouble);
// Writes from now on fail with `err` (0: they go through), the counters unchanged.
void failWrites(int err);
// Three framing errors from the third look on.
LineTrouble framingErrors(unsigned count = 3);

}  // namespace cid::test
