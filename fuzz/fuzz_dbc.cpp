// SPDX-License-Identifier: GPL-3.0-or-later
// The DBC reader on arbitrary bytes, then every message decoded from payloads made of the same
// bytes, and each present signal written back: the encoders never write outside the payload, and the
// raw value of a signal that is not multiplexed, written into the frame, decodes to itself.

#include "database/databaseset.h"
#include "database/dbcreader.h"
#include "database/signalencoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const TDbMessage& m, const TDbSignal& s)
{
    std::fprintf(stderr, "fuzz_dbc: %s: message %.*s, signal %.*s\n", what, int(m.name.size()), m.name.data(),
                 int(s.name.size()), s.name.data());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TDbReadResult r = readDbcText(input, "fuzz.dbc");
    for (const TDbProblem& p : r.problems)
        if (p.message.empty())
            std::abort();
    if (!r.database)
        return 0;
    TDatabaseSet set;
    set.add(r.database);
    std::vector<TDecodedSignal> out(set.maxSignalCount());
    std::vector<TDecodedSignal> again(set.maxSignalCount());
    size_t messages = 0;
    for (const TDbMessage& m : r.database->messages) {
        if (++messages > 64)
            break;
        const TDbFrameMatch* match = set.find(m.id, m.extended);
        if (!match)
            std::abort();   // every message is found by its identifier (maybe another one of the same)
        for (size_t length : {size_t(m.length), size_t(8), size_t(64)}) {
            // The payload, with guard bytes an encoder must leave alone.
            uint8_t frame[64 + 8];
            for (size_t i = 0; i < sizeof frame; ++i)
                frame[i] = size ? data[(i * 31 + length) % size] : uint8_t(i);
            const uint8_t guard[8] = {0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A};
            std::memcpy(frame + length, guard, 8);
            match->decoder.decode(frame, length, out);
            for (size_t i = 0; i < match->decoder.signalCount(); ++i) {
                const TDecodedSignal& d = out[i];
                if (!d.present)
                    continue;
                const TDbMessage& owner = match->decoder.message();
                const TDbSignal& s = *d.signal;
                uint8_t copy[64 + 8];
                std::memcpy(copy, frame, sizeof copy);
                encodeSignal(owner, s, d.value, copy, length);
                if (std::memcmp(copy + length, guard, 8) != 0)
                    fail("encodeSignal wrote past the payload", owner, s);
                std::memcpy(copy, frame, sizeof copy);
                const TEncodeResult back = encodeRawSignal(owner, s, d.raw, copy, length);
                if (std::memcmp(copy + length, guard, 8) != 0)
                    fail("encodeRawSignal wrote past the payload", owner, s);
                // A multiplexed signal may overlap its multiplexor, whose selecting value is written too.
                if (s.isMultiplexed())
                    continue;
                if (s.valueType == TDbValueType::Integer && !back.ok)
                    fail(back.message.c_str(), owner, s);
                if (back.ok) {
                    match->decoder.decode(copy, length, again);
                    if (!again[i].present || again[i].raw != d.raw)
                        fail("a raw value written back decodes to another", owner, s);
                }
            }
        }
    }
    return 0;
}
