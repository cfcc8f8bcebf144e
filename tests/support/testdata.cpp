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

}  // namespace cid::test
