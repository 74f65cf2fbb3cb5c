// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CPU seconds of the whole process so far (every thread, user and kernel
// time), for benchmarks that report what a running measurement costs.

#include <sys/resource.h>

inline double processCpuSecondsUsed()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
