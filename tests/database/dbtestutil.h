// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Messages and signals built by hand, and problems as text, for the database tests.

#include "database/dbcreader.h"
#include "database/signaldatabase.h"

#include <string>
#include <vector>

// Builds signals and messages from a few arguments, so that a test can state a layout in one line,
// and turns reported problems into text. Callers set scaling, multiplexing or labels on the
// returned value afterwards.
inline TDbSignal makeSignal(const char* name, unsigned start, unsigned length, TDbByteOrder order,
                            bool isSigned = false)
{
    TDbSignal s;
    s.name = name;
    s.startBit = uint16_t(start);
    s.length = uint16_t(length);
    s.byteOrder = order;
    s.isSigned = isSigned;
    return s;
}

inline TDbMessage makeMessage(uint32_t id, bool extended, uint8_t length, std::vector<TDbSignal> signals)
{
    TDbMessage m;
    m.id = id;
    m.extended = extended;
    m.name = "Message";
    m.length = length;
    m.signals = std::move(signals);
    return m;
}

// Gives one line per problem in the order reported, and an empty string when there are none.
inline std::string problemsText(const TDbReadResult& r)
{
    std::string s;
    for (const TDbProblem& p : r.problems)
        s += p.toString() + "\n";
    return s;
}
