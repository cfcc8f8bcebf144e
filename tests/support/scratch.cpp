/*
 * Makes per-test scratch folders and paths under the framework's temporary folder, and swaps the
 * current folder for a scope. ScratchFolder creates a unique folder and, on destruction, gives the
 * owner full rights throughout the tree before removing it. CurrentFolder restores the previous
 * folder when it goes.
 */
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace cid::test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string &prefix)
{
    std::string pattern = (fs::path(::testing::TempDir()) / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the trailing six X's in place, so on success `pattern` is the new folder's
    // path.
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
    else
        ADD_FAILURE() << "cannot make a scratch folder " << pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (m_path.empty())
        return;
    // Folders a test closed cannot be emptied until they are open again.
    std::error_code error;
    // The root first, or the iterator could not enter it.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
    // Errors go to the error code and end the walk; nothing throws from the destructor.
    for (fs::recursive_directory_iterator it(m_path, error), end; !error && it != end;
         it.increment(error)) {
        // Symlinks are skipped so no permission change follows a link out of the folder.
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(m_path, error);
}

std::set<std::string> ScratchFolder::names() const
{
    return namesIn(m_path);
}

std::set<std::string> namesIn(const fs::path &folder)
{
    std::set<std::string> out;
    // Without an error code this throws when the folder cannot be read.
    for (const auto &entry : fs::directory_iterator(folder))
        out.insert(entry.path().filename().string());
    return out;
}

std::string tempPath(const std::string &prefix, const std::string &name)
{
    // Only valid while a test runs, since it needs the current test's info.
    return ::testing::TempDir() + prefix +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

std::string writeTempFile(const std::string &path, BytesView content)
{
    // The temporary stream closes at the end of the statement, so the file is flushed before the
    // path is returned; open failures are not reported.
    std::ofstream(path, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
}

CurrentFolder::CurrentFolder(const std::filesystem::path &folder)
    : m_previous(std::filesystem::current_path())
{
    // Throws when the folder cannot be entered; the object is then never made and its destructor
    // never runs.
    std::filesystem::current_path(folder);
}

CurrentFolder::~CurrentFolder()
{
    std::error_code ignored;
    // Error code form so the destructor never throws.
    std::filesystem::current_path(m_previous, ignored);
}

}  // namespace cid::test
