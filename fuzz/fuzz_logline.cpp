// SPDX-License-Identifier: GPL-3.0-or-later
// ParseLogLine on arbitrary bytes. A line that parses must survive writing:
// the line written for its fields parses back to the same fields, except the
// time stamp, which the file keeps in whole milliseconds.

#include "trace/logfile.h"
#include "trace/messagelist.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Time stamps up to 31 years are written exactly to the millisecond; beyond
// that the written seconds pass through a double and may lose the last digit.
constexpr int64_t ExactTimestampLimit = 1000000000000000; // microseconds

[[noreturn]] void fail(const char *what, const std::string &line)
{
    std::fprintf(stderr, "fuzz_logline: %s\n  line: \"%s\"\n", what, line.c_str());
    std::abort();
}

bool sameFields(const TCanMsg &a, const TCanMsg &b)
{
    return a.id == b.id && a.dlc == b.dlc && a.ext == b.ext && std::memcmp(a.data, b.data, sizeof a.data) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    TCanMsg msg;
    int32_t direction = -1;
    if (!ParseLogLine(input, msg, direction))
        return 0;

    if (direction != dirReceived && direction != dirTransmitted)
        fail("parsed direction is neither Rx nor Tx", std::string(input));
    if (msg.dlc > 8)
        fail("parsed DLC above 8", std::string(input));
    for (unsigned i = msg.dlc; i < 8; ++i)
        if (msg.data[i] != 0)
            fail("data byte beyond the DLC is not 0", std::string(input));

    // First write: the fields come back, the time rounded to milliseconds.
    const std::string written = LogFileLine(msg, direction);
    TCanMsg reread;
    int32_t rereadDirection = -1;
    if (!ParseLogLine(written, reread, rereadDirection))
        fail("written line does not parse", written);
    if (rereadDirection != direction || !sameFields(msg, reread))
        fail("written line parses to other fields", written);
    const bool exact = msg.timestamp > -ExactTimestampLimit && msg.timestamp < ExactTimestampLimit;
    if (exact && std::llabs(reread.timestamp - msg.timestamp) > 500)
        fail("written time is more than half a millisecond off", written);

    // Second write: nothing changes any more.
    if (exact) {
        const std::string again = LogFileLine(reread, rereadDirection);
        TCanMsg third;
        int32_t thirdDirection = -1;
        if (!ParseLogLine(again, third, thirdDirection) || thirdDirection != direction ||
            !sameFields(reread, third) || third.timestamp != reread.timestamp)
            fail("a line written twice changes", again);
    }

    // The QString overload reads ASCII text the same way.
    bool ascii = true;
    for (char c : input)
        ascii = ascii && static_cast<unsigned char>(c) < 128;
    if (ascii) {
        TCanMsg viaQString;
        int32_t viaQStringDirection = -1;
        const QString text = QString::fromLatin1(input.data(), qsizetype(input.size()));
        if (!ParseLogLine(text, viaQString, viaQStringDirection) || viaQStringDirection != direction ||
            !sameFields(msg, viaQString) || viaQString.timestamp != msg.timestamp)
            fail("the QString overload reads the line differently", std::string(input));
    }
    return 0;
}
