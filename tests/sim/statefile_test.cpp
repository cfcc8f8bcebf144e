/*
 * Checks writeFileAtomically and readFile inside a scratch folder that is removed after each test,
 * listing the folder to prove no temporary or partial file is left behind, and checks that a
 * missing file reports NotFound while other read failures do not.
 */
#include "sim/statefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/expected.h"
#include "support/scratch.h"

namespace cid::sim {
namespace {

// A fresh folder per test, removed afterwards.
class StateFile : public ::testing::Test {
protected:
    std::set<std::string> names() const { return m_scratch.names(); }

    test::ScratchFolder m_scratch{"cidsim-state-"};
    // A reference into m_scratch; it has to be declared after m_scratch so it binds to a
    // constructed folder.
    const std::filesystem::path &m_dir = m_scratch.path();
};

TEST_F(StateFile, WriteReplacesWholeFileAndLeavesNoTemporary)
{
    const std::string path = (m_dir / "unit.state").string();
    // The explicit length of 9 keeps the embedded NUL and everything after it.
    const Bytes first("first\x00\xFF\r\n", 9);
    const Bytes second(10000, 'x');

    // The empty content confirms that a zero-length write also replaces the file.
    for (const Bytes &content : {first, second, Bytes()}) {
        ASSERT_TRUE(test::succeeded(writeFileAtomically(path, content)));
        const Expected<Bytes> read = readFile(path);
        ASSERT_TRUE(test::succeeded(read));
        EXPECT_EQ(*read, content);
        EXPECT_EQ(names(), std::set<std::string>{"unit.state"});
    }
}

TEST_F(StateFile, FailedWriteLeavesNothingBehind)
{
    // The parent folder does not exist, so the write must fail and must not create anything.
    const std::string path = (m_dir / "missing-folder" / "unit.state").string();
    const Status written = writeFileAtomically(path, "data");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find("missing-folder"), std::string::npos)
        << written.error().message;
    EXPECT_TRUE(names().empty());
}

TEST_F(StateFile, ReadTellsMissingFromFailed)
{
    const Expected<Bytes> none = readFile((m_dir / "none").string());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, ErrorKind::NotFound);
    const Expected<Bytes> folder = readFile(m_dir.string());
    ASSERT_FALSE(folder.ok());
    EXPECT_NE(folder.error().kind, ErrorKind::NotFound);
    EXPECT_FALSE(folder.error().message.empty());
}

}  // namespace
}  // namespace cid::sim
