#pragma once
// Counts read from a configuration file (messages, scripts, filters, filter
// entries) are bounded, so that a small damaged or hostile file cannot make
// the reader allocate or loop without end. Files the program writes stay far
// below these bounds.

#include <algorithm>

constexpr int MaxStoredItems = 65536;          // per list
constexpr int MaxStoredFilterEntries = 65536; // all filters of one file together

inline int boundedCount(int count, int limit = MaxStoredItems)
{
    return std::clamp(count, 0, limit);
}
