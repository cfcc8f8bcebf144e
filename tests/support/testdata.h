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

}  // namespace cid::test
