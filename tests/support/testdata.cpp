/*
 * Locates test files under the data folder fixed at build time. It reads them, turning a read
 * error into a test failure and empty bytes, and builds UTF-16 files byte by byte.
 */
#include "support/testdata.h"

#include <gtest/gtest.h>

#include "base/files.h"

namespace cid::test {

std::string testDataPath(std::string_view relative)
{
    return std::string(CIDCONF_TEST_DATA_DIR) + "/" + std::string(relative);
}

Bytes testData(std::string_view relative)
{
    const Expected<Bytes> content = readFile(testDataPath(relative));
    if (!content)
        ADD_FAILURE() << content.error().message;
    return content.valueOr(Bytes());
}

Bytes utf16File(std::u16string_view text, bool littleEndian)
{
    Bytes bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // Little-endian puts the low byte first, so u'A' (0x0041) becomes 41 00, and big-endian
        // gives 00 41.
        bytes += littleEndian ? Bytes{low, high} : Bytes{high, low};
    }
    return bytes;
}

}  // namespace cid::test
