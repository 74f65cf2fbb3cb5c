// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts the heap allocations of the whole test program while a
// CountedAllocations lives: every malloc, calloc and realloc, so also what
// operator new and Qt's containers take. Link allocationcounter.cpp into the
// test program that uses it.

class CountedAllocations {
public:
    CountedAllocations();
    ~CountedAllocations();
    CountedAllocations(const CountedAllocations &) = delete;
    CountedAllocations &operator=(const CountedAllocations &) = delete;

    // Allocations since construction, on any thread.
    long count() const;

private:
    long m_before;
};
