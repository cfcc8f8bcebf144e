#include "sim/statefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/scratch.h"

namespace cid::sim {
namespace {

// A fresh folder per test, removed afterwards.
class StateFile : public ::testing::Test {
protected:
    std::set<std::string> names() const { return m_scratch.names(); }

    test::ScratchFolder m_scratch{"cidsim-state-"};
    const std::filesystem::path &m_dir = m_scratch.path();
};

TEST_F(StateFile, WriteReplacesWholeFileAndLeavesNoTemporary)
{
    const std::string path = (m_dir / "unit.state").string();
    const Bytes first("first\x00\xFF\r\n", 9);
    const Bytes second(10000, 'x');
    std::string error;

    for (const Bytes &content : {first, second, Bytes()}) {
        ASSERT_TRUE(writeFileAtomically(path, content, error)) << error;
        Bytes read;
        ASSERT_EQ(readWholeFile(path, read, error), FileRead::Loaded) << error;
        EXPECT_EQ(read, content);
        EXPECT_EQ(names(), std::set<std::string>{"unit.state"});
    }
}

TEST_F(StateFile, FailedWriteLeavesNothingBehind)
{
    const std::string path = (m_dir / "missing-folder" / "unit.state").string();
    std::string error;
    EXPECT_FALSE(writeFileAtomically(path, "data", error));
    EXPECT_NE(error.find("missing-folder"), std::string::npos) << error;
    EXPECT_TRUE(names().empty());
}

TEST_F(StateFile, ReadTellsMissingFromFailed)
{
    Bytes read;
    std::string error;
    EXPECT_EQ(readWholeFile((m_dir / "none").string(), read, error), FileRead::Missing);
    EXPECT_EQ(readWholeFile(m_dir.string(), read, error), FileRead::Failed);  // a folder
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace cid::sim
