#pragma once

// One row of the summary table scripts/bench prints after all benchmarks have run: the
// figure, what was measured, the target, and whether the target was met. Rows go to stdout
// beside the benchmark's own report, marked so the script can pick them out.

#include <cstdarg>
#include <cstdio>
#include <string>

namespace cid::bench {

inline std::string format(const char *pattern, ...)
{
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

inline void row(const std::string &figure, const std::string &measured, const std::string &target,
                bool met)
{
    std::printf("@row\t%s\t%s\t%s\t%s\n", figure.c_str(), measured.c_str(), target.c_str(),
                met ? "yes" : "NO");
    std::fflush(stdout);
}

}  // namespace cid::bench
