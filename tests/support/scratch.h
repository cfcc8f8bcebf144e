#pragma once

// Scratch folders and files for tests, named so that tests running in parallel never share one.

#include <filesystem>
#include <set>
#include <string>

#include "base/bytes.h"

namespace cid::test {

// A fresh folder of its own, under the framework's temporary folder, removed with everything in
// it when it goes: also after a test has closed it, or a folder in it, to its owner.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string &prefix = "cid_");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::filesystem::path &path() const { return m_path; }
    std::string pathOf(const std::string &name) const { return (m_path / name).string(); }
    // What the folder holds, by name.
    std::set<std::string> names() const;

private:
    std::filesystem::path m_path;
};

// Makes `folder` the current folder for as long as it lives; the previous one comes back after.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::filesystem::path &folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

private:
    std::filesystem::path m_previous;
};

// The names in a folder, sorted.
std::set<std::string> namesIn(const std::filesystem::path &folder);

// A scratch file's path: prefix, the running test's name, then `name`.
std::string tempPath(const std::string &prefix, const std::string &name);

// Writes `content` to `path` (replacing it) and returns the path.
std::string writeTempFile(const std::string &path, BytesView content);

}  // namespace cid::test
