#pragma once

// What the test process holds of the system, for the soak tests: they prove that a port
// opened and closed, or a long session of chatter, gives back all it took.

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace cid::test {

// Under a sanitizer the allocator is not glibc's and mallinfo2() reports nothing useful; the
// sanitizer's own leak check covers the heap there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kHeapMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kHeapMeasurable = false;
#else
inline constexpr bool kHeapMeasurable = true;
#endif
#else
inline constexpr bool kHeapMeasurable = true;
#endif

struct Resources {
    int descriptors = 0;
    int threads = 0;
    // Bytes malloc has handed out and not had back, over all arenas, the blocks it mapped on
    // their own included: what the program holds, without what the allocator keeps cached.
    std::size_t heapInUse = 0;
    // Resident set, for the record only: it also counts freed memory the allocator has not
    // returned, fonts, and pages of code touched once.
    std::size_t rss = 0;
};

inline int countEntries(const char *folder)
{
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}

// The descriptor count includes the one the listing itself holds open, the same in every
// sample.
inline Resources sampleResources()
{
    Resources r;
    r.descriptors = countEntries("/proc/self/fd");
    r.threads = countEntries("/proc/self/task");
    const struct mallinfo2 info = ::mallinfo2();
    r.heapInUse = info.uordblks + info.hblkhd;
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    if (statm >> pages >> resident)
        r.rss = resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return r;
}

inline std::string describe(const Resources &r)
{
    char text[128];
    std::snprintf(text, sizeof text, "fds %d  threads %d  heap in use %.3f MiB  rss %.1f MiB",
                  r.descriptors, r.threads, static_cast<double>(r.heapInUse) / (1 << 20),
                  static_cast<double>(r.rss) / (1 << 20));
    return text;
}

// A positive whole number from the environment, or the fallback when it is unset or not one.
inline long envCount(const char *name, long fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 ? value : fallback;
}

}  // namespace cid::test
