// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signal bits walked one at a time, the way the DBC format defines them: the reference the
// decoder's shift-and-mask plans are checked against.

#include "database/signaldatabase.h"

#include <cstddef>
#include <cstdint>

// Payload bit positions of the signal from its MSB to its LSB; false when a bit lies past length.
inline bool referenceBits(const TDbSignal& s, size_t length, unsigned* positions)
{
    if (s.byteOrder == TDbByteOrder::Intel) {
        for (unsigned i = 0; i < s.length; ++i)
            positions[s.length - 1 - i] = s.startBit + i;   // the start bit is the LSB
    } else {
        unsigned byte = s.startBit / 8, bit = s.startBit % 8;   // the start bit is the MSB
        for (unsigned i = 0; i < s.length; ++i) {
            positions[i] = byte * 8 + bit;
            if (bit == 0) {
                ++byte;
                bit = 7;
            } else {
                --bit;
            }
        }
    }
    for (unsigned i = 0; i < s.length; ++i)
        if (positions[i] / 8 >= length)
            return false;
    return true;
}

inline bool referenceExtract(const TDbSignal& s, const uint8_t* payload, size_t length, uint64_t& raw)
{
    unsigned positions[64];
    if (!referenceBits(s, length, positions))
        return false;
    raw = 0;
    for (unsigned i = 0; i < s.length; ++i)
        raw = (raw << 1) | ((payload[positions[i] / 8] >> (positions[i] % 8)) & 1u);
    return true;
}
