// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/pcanfdbitrate.h"

#include <cstdio>

namespace {

// Computes bit timings for an 80 MHz clock and writes them as the text that opens a CAN FD
// channel. PcanFdBitrate calls PcanPhaseTiming once for each phase with that phase's segment
// limits, and a prescaler of 0 marks a rate without an exact timing.
constexpr uint64_t ClockHz = 80000000;
constexpr uint32_t MaxBrp = 1024;
constexpr uint32_t NominalMaxTseg1 = 256, NominalMaxTseg2 = 128;
constexpr uint32_t DataMaxTseg1 = 32, DataMaxTseg2 = 16;

// The classic bit rates times three, so that 83.333 and 33.333 kbit/s are whole numbers.
constexpr uint64_t NominalTimesThree[] = {3000000, 2400000, 1500000, 750000, 375000, 300000,
                                          250000,  100000,  60000,   30000,  15000};

} // namespace

PcanBitTiming PcanPhaseTiming(uint64_t numerator, uint64_t denominator, uint32_t maxTseg1, uint32_t maxTseg2)
{
    if (numerator == 0 || denominator == 0)
        return {};
    // The smallest prescaler gives the most time quanta per bit, the finest sample point.
    for (uint32_t brp = 1; brp <= MaxBrp; ++brp) {
        // Numerator and denominator stay apart so the division is exact: 250000 / 3 bit/s gives
        // 240000000 / 250000 = 960 quanta at prescaler 1, too many, and 320 at prescaler 3, which
        // fits.
        const uint64_t scaled = ClockHz * denominator;
        const uint64_t perBit = uint64_t(brp) * numerator;
        if (scaled % perBit != 0)
            continue;
        const uint64_t quanta = scaled / perBit; // per bit, the synchronisation quantum included
        if (quanta < 4 || quanta > 1 + maxTseg1 + maxTseg2)
            continue;
        // With 40 quanta this is 42 / 5 = 8, leaving 31 for tseg1: the sample point lies at 32 of
        // 40.
        uint64_t tseg2 = (quanta + 2) / 5; // 80 % sample point, rounded
        if (tseg2 < 1)
            tseg2 = 1;
        if (tseg2 > maxTseg2)
            tseg2 = maxTseg2;
        const uint64_t tseg1 = quanta - 1 - tseg2;
        // A larger prescaler may still fit: 42 data quanta would need a tseg1 of 33, above the
        // limit of 32.
        if (tseg1 < 1 || tseg1 > maxTseg1)
            continue;
        return {brp, uint32_t(tseg1), uint32_t(tseg2), uint32_t(tseg2)};
    }
    return {};
}

std::string PcanFdBitrate(int32_t nominalIndex, uint32_t dataBitsPerSecond)
{
    // Index 2 and the fallback are both 1500000, which over the denominator 3 is 500 kbit/s.
    const uint64_t nominal = nominalIndex >= 0 && nominalIndex <= 10 ? NominalTimesThree[nominalIndex] : 1500000;
    const PcanBitTiming nom = PcanPhaseTiming(nominal, 3, NominalMaxTseg1, NominalMaxTseg2);
    const PcanBitTiming data = PcanPhaseTiming(dataBitsPerSecond, 1, DataMaxTseg1, DataMaxTseg2);
    if (nom.brp == 0 || data.brp == 0)
        return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "f_clock_mhz=%u, nom_brp=%u, nom_tseg1=%u, nom_tseg2=%u, nom_sjw=%u, data_brp=%u, data_tseg1=%u, "
                  "data_tseg2=%u, data_sjw=%u",
                  unsigned(ClockHz / 1000000), nom.brp, nom.tseg1, nom.tseg2, nom.sjw, data.brp, data.tseg1,
                  data.tseg2, data.sjw);
    return text;
}
