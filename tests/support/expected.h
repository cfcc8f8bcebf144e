#pragma once

// An Expected as gtest sees it: ASSERT_TRUE(test::succeeded(writeFileAtomically(path, bytes)))
// fails with the error's message.

#include <gtest/gtest.h>

#include "base/expected.h"

namespace cid::test {

// Success when `result` holds a value; else a failure that says the error's message.
template <typename T, typename E>
::testing::AssertionResult succeeded(const Expected<T, E> &result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.error().message;
}

}  // namespace cid::test
