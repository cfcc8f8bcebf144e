#pragma once

// Scratch files named after the running test, so parallel tests never share one.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/bytes.h"

namespace cid::test {

inline std::string tempPath(const std::string &prefix, const std::string &name)
{
    return ::testing::TempDir() + prefix +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

inline std::string writeTempFile(const std::string &path, BytesView content)
{
    std::ofstream(path, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
}

}  // namespace cid::cli::test
