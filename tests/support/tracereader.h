/*
 * Parses a trace's text line by line into TraceBlock records held in a ReadTrace, and records each
 * disagreement as a fault string instead of stopping. A block starts at a row whose count column
 * is filled. It continues over rows with a blank count, the same stamp and the same direction. Its
 * bytes come from the hex column alone, which is checked against the text column. ReadTrace then
 * joins the blocks of one direction into a single byte stream.
 */
#pragma once

// Reads a traffic trace back into its blocks: the bytes each line shows in hex, checked
// against the text column, the offsets and the byte count, so a test can look at the bytes
// that crossed the line as support would.

#include <cstdlib>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace cid::test {

// One block: its stamp, whether its rows were marked '>' (sent) rather than '<', and the bytes of
// all its rows in order.
struct TraceBlock {
    std::string stamp;
    bool sent = false;
    Bytes bytes;
};

struct ReadTrace {
    std::vector<TraceBlock> blocks;
    std::vector<std::string> notes;   // the text after "# "
    std::vector<std::string> faults;  // lines that are not as the format says
    Bytes sent() const { return joined(true); }
    Bytes received() const { return joined(false); }
    // Concatenates the bytes of every block of one direction in trace order, so two sent blocks
    // split by a received one read as one sent stream.
    Bytes joined(bool sentSide) const
    {
        Bytes all;
        for (const TraceBlock &b : blocks)
            if (b.sent == sentSide)
                all += b.bytes;
        return all;
    }
};

inline ReadTrace readTrace(const std::string &text)
{
    ReadTrace trace;
    // The byte count the open block still has to reach; 0 means no block is open, and each count
    // row sets it afresh.
    std::size_t expected = 0;
    std::size_t start = 0;
    // Only lines ending in '\n' are read, so text after the last newline is ignored.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const std::size_t space = line.find(' ');
        const auto fault = [&](const char *why) {
            trace.faults.push_back(std::string(why) + ": " + line);
        };
        // A line needs a space after its stamp and at least two characters after that space.
        if (space == std::string::npos || space + 2 >= line.size()) {
            fault("no stamp");
            continue;
        }
        const std::string stamp = line.substr(0, space);
        // rest keeps the space, so its columns are: 1 direction, 3-13 count, 16-19 hex offset,
        // 21-68 hex, 69-71 "  |", then the text up to a closing '|'.
        const std::string rest = line.substr(space);
        if (rest.starts_with(" # ")) {
            trace.notes.push_back(rest.substr(3));
            continue;
        }
        // 74 is the shortest block row: 72 fixed columns, one text character and the closing '|'.
        if (rest.size() < 74 || (rest[1] != '>' && rest[1] != '<') || rest.substr(69, 3) != "  |" ||
            rest.back() != '|') {
            fault("not a block line");
            continue;
        }
        const bool sent = rest[1] == '>';
        const std::string count = rest.substr(3, 11);
        const std::size_t offset = std::strtoul(rest.substr(16, 4).c_str(), nullptr, 16);
        const std::string hex = rest.substr(21, 48);
        const std::string shown = rest.substr(72, rest.size() - 73);
        if (count.find_first_not_of(' ') != std::string::npos) {
            if (expected != 0)
                fault("block ended early");
            expected = std::strtoul(count.c_str(), nullptr, 10);
            trace.blocks.push_back({stamp, sent, {}});
        } else if (trace.blocks.empty() || trace.blocks.back().stamp != stamp ||
                   trace.blocks.back().sent != sent) {
            fault("continuation of nothing");
            continue;
        }
        TraceBlock &block = trace.blocks.back();
        // Each row's offset must equal the bytes gathered so far; a 20-byte block, for example,
        // has rows at offsets 0000 and 0010.
        if (offset != block.bytes.size())
            fault("offset out of step");
        Bytes row;
        // Each byte takes three characters, a space then two hex digits; a blank where a digit
        // should be ends a short row, so a row of 4 bytes stops at i = 12.
        for (std::size_t i = 0; i + 3 <= hex.size() && hex[i + 1] != ' '; i += 3)
            row.push_back(
                static_cast<char>(std::strtoul(hex.substr(i + 1, 2).c_str(), nullptr, 16)));
        std::string printable;
        for (const char c : row) {
            const auto u = static_cast<unsigned char>(c);
            printable += u >= 0x20 && u < 0x7F ? c : '.';
        }
        // The text column must show each printable ASCII byte as itself and every other byte as
        // '.'.
        if (printable != shown)
            fault("text column differs from the hex");
        block.bytes += row;
        if (block.bytes.size() > expected)
            fault("more bytes than the count");
        // Reaching the count exactly closes the block: rows of 16 and then 4 bytes against a count
        // of 20 set expected back to 0.
        if (block.bytes.size() == expected)
            expected = 0;
    }
    if (expected != 0)
        trace.faults.push_back("the last block is short");
    return trace;
}

}  // namespace cid::test
