// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decodes a frame's payload into the signals of its message, by a plan built once per message.
//
//   TMessageDecoder decoder(message);                  // once, at load
//   std::vector<TDecodedSignal> out(decoder.signalCount());   // once
//   decoder.decode(payload, length, out);             // per frame: allocates nothing
//   for (const TDecodedSignal& d : out)
//       if (d.present) show(d.signal->name, d.value, d.signal->unit, d.label());
//
// out[i] belongs to message.signals[i]. A signal is absent when the frame is too short for its last
// bit (it is never decoded from missing bytes) or when its multiplexor does not select it.

#include "database/signaldatabase.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct TDecodedSignal {
    const TDbSignal* signal = nullptr;
    // The raw integer: sign-extended for signed signals, the plain bit pattern for unsigned ones
    // (rawUnsigned() reads it). For float and double signals the IEEE bits.
    int64_t raw = 0;
    double rawValue = 0.0;   // raw as a number: the integer, or the float/double signal's value
    double value = 0.0;      // physical: rawValue * factor + offset
    bool present = false;

    uint64_t rawUnsigned() const { return static_cast<uint64_t>(raw); }
    // The value description of the raw value (a float signal's: of its value when that is whole), or empty.
    std::string_view label() const;
};

// Where a signal's bits lie, computed from start bit, length and byte order.
struct TSignalLayout {
    uint16_t byteIndex = 0;    // the first byte to load: Intel the LSB's, Motorola the MSB's
    uint8_t shift = 0;         // Intel: bits below the LSB in that byte; Motorola: bits above the MSB
    uint16_t bytesNeeded = 0;  // the frame must have at least this many bytes
};
TSignalLayout signalLayout(const TDbSignal& signal);

// Payloads up to this many bytes decode; longer ones are read up to it.
constexpr size_t MaxPayloadBytes = 64;

class TMessageDecoder {
public:
    explicit TMessageDecoder(const TDbMessage& message);

    const TDbMessage& message() const { return *m_message; }
    size_t signalCount() const { return m_steps.size(); }

    // Decodes up to 64 bytes into out; returns the number of signals present. An out shorter than
    // signalCount() is left alone (0).
    size_t decode(const uint8_t* payload, size_t length, std::span<TDecodedSignal> out) const;

private:
    struct Step {
        const TDbSignal* signal;
        uint16_t index;        // in the message's signals and in out
        int16_t multiplexor;   // index of the selecting multiplexor, -1 none
        uint16_t bytesNeeded;  // above MaxPayloadBytes: never present
        uint8_t byteIndex;
        uint8_t shift;
        uint8_t length;
        bool motorola;
        bool isSigned;
        TDbValueType valueType;
        bool spill;            // the bits reach a ninth byte
        bool neverPresent;     // its multiplexors select it in a loop
    };
    const TDbMessage* m_message;
    std::vector<Step> m_steps;   // multiplexors before the signals they select
};
