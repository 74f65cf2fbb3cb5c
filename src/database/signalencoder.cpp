// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/signalencoder.h"

#include "database/messagedecoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

// Turns physical or raw values into payload bits, or into a refusal whose text names the signal
// and the reason. A physical value is first converted and range-checked by physicalToRaw, a raw
// one is only checked by rawFits; both then go through writeChecked. That function checks the
// payload size, sets the selecting multiplexors by calling itself up the chain, and only then lets
// writeBits change the signal's own bits. Nothing is kept between calls; the caller owns the
// payload.
static std::string numberText(double v)
{
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // which fits in 32 characters.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

static std::string signalText(const TDbSignal& s)
{
    return "signal " + std::string(s.name);
}

static TEncodeResult refused(std::string message)
{
    TEncodeResult r;
    r.message = std::move(message);
    return r;
}

// The smallest and largest raw integer of a signal, as doubles (exact powers of two).
static void rawRange(const TDbSignal& s, double& lo, double& hi)
{
    const int len = std::clamp<int>(s.length, 1, 64);
    if (s.isSigned) {
        lo = -std::ldexp(1.0, len - 1);
        // The upper bound is exclusive because 2^63 - 1 has no exact double while 2^63 has. A
        // signed 8-bit signal gets -128 and 128, so 127 is its largest raw value.
        hi = std::ldexp(1.0, len - 1);   // exclusive
    } else {
        lo = 0.0;
        hi = std::ldexp(1.0, len);       // exclusive
    }
}

// Float and double signals take the IEEE bits of the scaled value and skip the integer rounding
// and range check. Everything else, including a float type whose length is not 32, is treated as
// an integer.
TEncodeResult physicalToRaw(const TDbSignal& signal, double physical)
{
    if (!std::isfinite(physical))
        return refused(signalText(signal) + ": " + numberText(physical) + " is not a number");
    // Checked before the division below, which has no usable result for such a factor.
    if (signal.factor == 0.0 || !std::isfinite(signal.factor))
        return refused(signalText(signal) + " has the factor " + numberText(signal.factor) + ": no raw value gives "
                       + numberText(physical));
    const double rawValue = (physical - signal.offset) / signal.factor;
    TEncodeResult r;
    if (signal.valueType == TDbValueType::Float && signal.length == 32) {
        const float f = float(rawValue);
        if (!std::isfinite(f))
            return refused(signalText(signal) + ": " + numberText(physical) + " is outside the range of a float");
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        // The 32 bits are widened without sign extension, so the upper half of raw is zero even
        // for a negative float.
        r.raw = int64_t(bits);
        r.ok = true;
        return r;
    }
    if (signal.valueType == TDbValueType::Double && signal.length == 64) {
        std::memcpy(&r.raw, &rawValue, 8);
        r.ok = true;
        return r;
    }
    // With factor 0.5 and offset -40, a physical 20.3 gives 120.6 and becomes raw 121.
    const double rounded = std::round(rawValue);   // half away from zero
    double lo, hi;
    rawRange(signal, lo, hi);
    // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused
    // too.
    if (!(rounded >= lo && rounded < hi)) {
        // A negative factor turns the range around, hence the min and max when the text is built.
        const double physLo = lo * signal.factor + signal.offset;
        const double physHi = (hi - 1.0) * signal.factor + signal.offset;
        return refused(signalText(signal) + ": " + numberText(physical) + " is outside its range "
                       + numberText(std::min(physLo, physHi)) + " to " + numberText(std::max(physLo, physHi))
                       + " (raw " + numberText(rounded) + ", " + std::to_string(signal.length) + " bits "
                       + (signal.isSigned ? "signed" : "unsigned") + ")");
    }
    // Raw values from 2^63 up do not fit int64_t, and converting such a double directly is
    // undefined; unsigned signals therefore go through uint64_t and keep their bit pattern.
    if (signal.isSigned)
        r.raw = int64_t(rounded);
    else
        r.raw = int64_t(uint64_t(rounded));
    r.ok = true;
    return r;
}

// Writes len bits into the payload at the signal's place; other bits stay.
static void writeBits(const TDbSignal& signal, uint64_t bits, uint8_t* payload)
{
    const unsigned len = std::clamp<unsigned>(signal.length, 1, 64);
    // Drops the sign extension above the signal's length: -1 in 4 bits becomes 0xF. A shift by 64
    // would be undefined, so a full-length value skips the mask.
    if (len < 64)
        bits &= (uint64_t(1) << len) - 1;
    const TSignalLayout layout = signalLayout(signal);
    if (signal.byteOrder == TDbByteOrder::Intel) {
        // Start bit 12 and length 8 put the low four bits into bits 4 to 7 of byte 1 and the high
        // four into bits 0 to 3 of byte 2.
        unsigned pos = signal.startBit;   // little-endian bit position of the next bit, LSB first
        for (unsigned i = 0; i < len; ++i, ++pos) {
            const uint8_t m = uint8_t(1u << (pos % 8));
            if ((bits >> i) & 1)
                payload[pos / 8] |= m;
            else
                payload[pos / 8] &= uint8_t(~m);
        }
    } else {
        // Here positions count from the top bit of byte 0. Byte index 1 and shift 4 give position
        // 12, mask 0x08 in byte 1; an 8-bit signal then continues in the upper half of byte 2.
        unsigned pos = unsigned(layout.byteIndex) * 8 + layout.shift;   // big-endian stream, MSB first
        for (unsigned i = 0; i < len; ++i, ++pos) {
            const uint8_t m = uint8_t(0x80u >> (pos % 8));
            if ((bits >> (len - 1 - i)) & 1)
                payload[pos / 8] |= m;
            else
                payload[pos / 8] &= uint8_t(~m);
        }
    }
}

// Whether a raw integer (unsigned: its bit pattern) is in the signal's range.
static bool rawFits(const TDbSignal& signal, int64_t raw)
{
    if (signal.valueType != TDbValueType::Integer || signal.length >= 64)
        return true;
    const unsigned len = signal.length;
    if (signal.isSigned)
        return raw >= -(int64_t(1) << (len - 1)) && raw < (int64_t(1) << (len - 1));
    // A negative raw has high bits set once it is unsigned, so it is refused for any length below
    // 64.
    return (uint64_t(raw) >> len) == 0;
}

// Expects a raw value already checked against the signal's range and a length of at most
// MaxPayloadBytes; both public functions see to that. depth is the number of multiplexed signals
// already followed.
static TEncodeResult writeChecked(const TDbMessage& message, const TDbSignal& signal, int64_t raw, uint8_t* payload,
                                  size_t length, int depth)
{
    const TSignalLayout layout = signalLayout(signal);
    if (layout.bytesNeeded > length)
        return refused(signalText(signal) + " needs " + std::to_string(layout.bytesNeeded) + " bytes, the payload has "
                       + std::to_string(length));
    // The multiplexors first, so a refusal leaves the payload as it was.
    if (signal.isMultiplexed()) {
        if (signal.multiplexor < 0 || size_t(signal.multiplexor) >= message.signals.size())
            return refused(signalText(signal) + " is multiplexed but has no multiplexor");
        // A chain without a loop visits each signal at most once, so its depth stays below the
        // number of signals; going past that number proves a loop and ends the recursion.
        if (depth > int(message.signals.size()))
            return refused(signalText(signal) + " is selected by a loop of multiplexors");
        const TDbSignal& mux = message.signals[size_t(signal.multiplexor)];
        // Of several selecting ranges the lower end of the first is written: ranges 3 to 5 and 8
        // to 8 set the multiplexor to 3.
        const uint64_t select = signal.muxRanges.empty() ? signal.muxValue : signal.muxRanges.front().from;
        if (mux.valueType != TDbValueType::Integer || !rawFits(mux, int64_t(select)))
            return refused(signalText(signal) + ": its multiplexor " + std::string(mux.name) + " cannot be set to "
                           + std::to_string(select));
        uint8_t saved[MaxPayloadBytes];
        const size_t keep = std::min(length, MaxPayloadBytes);
        std::memcpy(saved, payload, keep);
        TEncodeResult up = writeChecked(message, mux, int64_t(select), payload, length, depth + 1);
        if (!up.ok) {
            std::memcpy(payload, saved, keep);
            return up;
        }
    }
    writeBits(signal, uint64_t(raw), payload);
    TEncodeResult r;
    r.ok = true;
    // The raw value reported is the signal's own, not that of a multiplexor written on the way.
    r.raw = raw;
    return r;
}

TEncodeResult encodeRawSignal(const TDbMessage& message, const TDbSignal& signal, int64_t raw, uint8_t* payload,
                              size_t length)
{
    if (!rawFits(signal, raw))
        return refused(signalText(signal) + ": raw " + std::to_string(raw) + " does not fit in "
                       + std::to_string(signal.length) + " bits " + (signal.isSigned ? "signed" : "unsigned"));
    // Bytes past MaxPayloadBytes do not count, so a signal lying beyond them is refused even when
    // the buffer is longer.
    return writeChecked(message, signal, raw, payload, std::min(length, MaxPayloadBytes), 0);
}

TEncodeResult encodeSignal(const TDbMessage& message, const TDbSignal& signal, double physical, uint8_t* payload,
                           size_t length)
{
    TEncodeResult r = physicalToRaw(signal, physical);
    if (!r.ok)
        return r;
    // No rawFits here: physicalToRaw has already refused integers outside the range.
    return writeChecked(message, signal, r.raw, payload, std::min(length, MaxPayloadBytes), 0);
}
