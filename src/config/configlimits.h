// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts read from a configuration file (messages, scripts, filters, filter
// entries) claim how many numbered entries follow. Entries the file really
// holds are always read, however many; entries a count claims beyond them are
// made up with their default keys, at most MaxMadeUpEntries for all lists of
// one file together, so that a small damaged or hostile file cannot make the
// reader allocate or loop without end.

#include <algorithm>

class StoredListBounds {
public:
    static constexpr int MaxMadeUpEntries = 65536;

    // How many entries to read of a list whose count says claimed and whose
    // section holds held elements or attributes (an upper bound of its entries).
    int count(int claimed, int held)
    {
        held = std::max(held, 0);
        const int n = std::clamp(claimed, 0, held + std::min(m_madeUpLeft, 0x7fffffff - held));
        m_madeUpLeft -= std::max(n - held, 0);
        return n;
    }

private:
    int m_madeUpLeft = MaxMadeUpEntries;
};
