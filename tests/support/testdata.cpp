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
    Bytes content;
    std::string error;
    if (!readFile(testDataPath(relative), content, error))
        ADD_FAILURE() << error;
    return content;
}

}  // namespace cid::test
