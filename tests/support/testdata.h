#pragma once

// Files the tests keep beside their sources (golden profiles, say), found by their path under
// tests/ wherever the build folder is.

#include <string>
#include <string_view>

#include "base/bytes.h"

namespace cid::test {

// The absolute path of tests/<relative>.
std::string testDataPath(std::string_view relative);

// Its bytes exactly as stored; a test failure when it cannot be read.
Bytes testData(std::string_view relative);

// UTF-16 text as Excel's "Unicode text" and LibreOffice save it: the byte order mark, then each
// code unit, little or big end first. Given as a u"" literal, the encoding is the compiler's.
Bytes utf16File(std::u16string_view text, bool littleEndian);

}  // namespace cid::test
