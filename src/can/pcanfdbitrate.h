// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bit timing text with which a PEAK adapter opens a channel for CAN FD:
// an 80 MHz controller clock, a prescaler and time segments for the nominal
// (arbitration) phase and for the data phase, each sampled at 80 %.
//
//   PcanFdBitrate(2, 2000000) ==
//     "f_clock_mhz=80, nom_brp=1, nom_tseg1=127, nom_tseg2=32, nom_sjw=32, "
//     "data_brp=1, data_tseg1=31, data_tseg2=8, data_sjw=8"

#include <cstdint>
#include <string>

struct PcanBitTiming {
    uint32_t brp = 0;   // clock prescaler
    uint32_t tseg1 = 0; // time quanta before the sample point (propagation and phase 1)
    uint32_t tseg2 = 0; // time quanta after it
    uint32_t sjw = 0;   // synchronisation jump width
};

// The timing of a bit rate of numerator / denominator bits per second within
// the limits of a phase; brp 0 when none fits the 80 MHz clock exactly.
PcanBitTiming PcanPhaseTiming(uint64_t numerator, uint64_t denominator, uint32_t maxTseg1, uint32_t maxTseg2);

// The text for a nominal bit-rate index (0 to 10, as the classic bit rates;
// another index is 500 kbit/s, as a classic channel opens) and a data bit
// rate in bits per second; empty when the data bit rate has no exact timing.
std::string PcanFdBitrate(int32_t nominalIndex, uint32_t dataBitsPerSecond);
