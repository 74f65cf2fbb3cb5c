// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes signal values into a payload, touching no bits but the signal's (and its multiplexors').
//
//   uint8_t data[8] = {};
//   TEncodeResult r = encodeSignal(message, *message.findSignal("EngineSpeed"), 2450.0, data, 8);
//   if (!r.ok) report(r.message);   // e.g. out of the signal's raw range: nothing written
//
// A physical value becomes the nearest raw value ((value - offset) / factor, rounded half away from
// zero). A raw value outside the signal's range is refused, never wrapped. Writing a multiplexed
// signal also writes its multiplexor (and that one's, up the chain) with the value that selects it.

#include "database/signaldatabase.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct TEncodeResult {
    bool ok = false;
    std::string message;   // why not, when !ok
    int64_t raw = 0;       // the raw value written (bit pattern for unsigned, IEEE bits for floats)
};

TEncodeResult encodeSignal(const TDbMessage& message, const TDbSignal& signal, double physical,
                           uint8_t* payload, size_t length);
// raw: the raw integer (signed signals: the signed value; unsigned: its bit pattern as int64).
TEncodeResult encodeRawSignal(const TDbMessage& message, const TDbSignal& signal, int64_t raw,
                              uint8_t* payload, size_t length);

// The raw value for a physical one, or a refusal; nothing is written.
TEncodeResult physicalToRaw(const TDbSignal& signal, double physical);
