// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory figures of this process from /proc (Linux), for the benchmarks
// that report bytes per stored item.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in bytes; -1 when absent.
inline int64_t procStatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::stoll(line.substr(n + 1)) * 1024;
    return -1;
}

// Resets the peak resident size (Linux 4.0+); false where that is not allowed.
inline bool resetPeakResident()
{
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}
