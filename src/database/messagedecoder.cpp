// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/messagedecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

std::string_view TDecodedSignal::label() const
{
    if (!signal || signal->valueDescriptions.empty())
        return {};
    if (signal->valueType == TDbValueType::Integer)
        return signal->valueLabel(raw);
    if (rawValue >= -9223372036854775808.0 && rawValue < 9223372036854775808.0 && std::floor(rawValue) == rawValue)
        return signal->valueLabel(int64_t(rawValue));
    return {};
}

TSignalLayout signalLayout(const TDbSignal& signal)
{
    TSignalLayout layout;
    const unsigned len = std::clamp<unsigned>(signal.length, 1, 64);
    if (signal.byteOrder == TDbByteOrder::Intel) {
        const unsigned start = signal.startBit;
        layout.byteIndex = uint16_t(start / 8);
        layout.shift = uint8_t(start % 8);
        layout.bytesNeeded = uint16_t((start + len - 1) / 8 + 1);
    } else {
        // Position in the payload read as one big-endian bit stream: 0 is bit 7 of byte 0.
        const unsigned msb = (signal.startBit / 8u) * 8u + (7u - signal.startBit % 8u);
        layout.byteIndex = uint16_t(msb / 8);
        layout.shift = uint8_t(msb % 8);
        layout.bytesNeeded = uint16_t((msb + len - 1) / 8 + 1);
    }
    return layout;
}

// Eight payload bytes as one number, the first byte lowest (little) or highest (big).
template <std::endian order>
static uint64_t load64(const uint8_t* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native != order)
        w = __builtin_bswap64(w);
    return w;
}

TMessageDecoder::TMessageDecoder(const TDbMessage& message) : m_message(&message)
{
    const size_t n = message.signals.size();
    // Depth in the multiplexor chain; a loop leaves its signals never present.
    std::vector<int> depth(n, 0);
    std::vector<bool> looped(n, false);
    for (size_t i = 0; i < n; ++i) {
        int d = 0;
        int at = message.signals[i].isMultiplexed() ? message.signals[i].multiplexor : -1;
        while (at >= 0 && size_t(at) < n && d <= int(n)) {
            ++d;
            at = message.signals[size_t(at)].isMultiplexed() ? message.signals[size_t(at)].multiplexor : -1;
        }
        depth[i] = d;
        looped[i] = d > int(n);
    }
    m_steps.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const TDbSignal& s = message.signals[i];
        const TSignalLayout layout = signalLayout(s);
        Step step{};
        step.signal = &s;
        step.index = uint16_t(i);
        step.multiplexor = s.isMultiplexed() ? s.multiplexor : int16_t(-1);
        // A multiplexed signal without its multiplexor is never selected.
        const bool orphan = s.isMultiplexed() && (s.multiplexor < 0 || size_t(s.multiplexor) >= n);
        step.bytesNeeded = layout.bytesNeeded;
        step.byteIndex = uint8_t(std::min<unsigned>(layout.byteIndex, MaxPayloadBytes));
        step.shift = layout.shift;
        step.length = uint8_t(std::clamp<unsigned>(s.length, 1, 64));
        step.motorola = s.byteOrder == TDbByteOrder::Motorola;
        step.isSigned = s.isSigned;
        step.valueType = s.valueType;
        if (step.valueType == TDbValueType::Float && step.length != 32)
            step.valueType = TDbValueType::Integer;
        if (step.valueType == TDbValueType::Double && step.length != 64)
            step.valueType = TDbValueType::Integer;
        step.spill = unsigned(step.shift) + step.length > 64;
        step.neverPresent = orphan || looped[i] || layout.bytesNeeded > MaxPayloadBytes;
        m_steps.push_back(step);
    }
    std::stable_sort(m_steps.begin(), m_steps.end(),
                     [&](const Step& a, const Step& b) { return depth[a.index] < depth[b.index]; });
}

size_t TMessageDecoder::decode(const uint8_t* payload, size_t length, std::span<TDecodedSignal> out) const
{
    if (out.size() < m_steps.size())
        return 0;
    // Room for a full eight-byte load plus a ninth byte at any position of a 64-byte payload.
    uint8_t data[MaxPayloadBytes + 16] = {};
    length = std::min(length, MaxPayloadBytes);
    if (length)
        std::memcpy(data, payload, length);

    size_t present = 0;
    for (const Step& step : m_steps) {
        TDecodedSignal& d = out[step.index];
        d.signal = step.signal;
        if (step.neverPresent || step.bytesNeeded > length
            || (step.multiplexor >= 0
                && (!out[size_t(step.multiplexor)].present
                    || !step.signal->selectedBy(out[size_t(step.multiplexor)].rawUnsigned())))) {
            d.present = false;
            d.raw = 0;
            d.rawValue = 0.0;
            d.value = 0.0;
            continue;
        }
        const uint8_t* p = data + step.byteIndex;
        const unsigned len = step.length;
        uint64_t bits;
        if (!step.motorola) {
            bits = load64<std::endian::little>(p) >> step.shift;
            if (step.spill)
                bits |= uint64_t(p[8]) << (64 - step.shift);
            if (len < 64)
                bits &= (uint64_t(1) << len) - 1;
        } else {
            bits = (load64<std::endian::big>(p) << step.shift) >> (64 - len);
            if (step.spill)
                bits |= uint64_t(p[8]) >> (8 - (step.shift + len - 64));
        }
        double rawValue;
        switch (step.valueType) {
        case TDbValueType::Float: {
            const uint32_t b32 = uint32_t(bits);
            float f;
            std::memcpy(&f, &b32, 4);
            rawValue = f;
            break;
        }
        case TDbValueType::Double:
            std::memcpy(&rawValue, &bits, 8);
            break;
        default:
            if (step.isSigned) {
                if (len < 64 && (bits >> (len - 1)) & 1)
                    bits |= ~((uint64_t(1) << len) - 1);
                rawValue = double(int64_t(bits));
            } else {
                rawValue = double(bits);
            }
            break;
        }
        d.raw = int64_t(bits);
        d.rawValue = rawValue;
        d.value = rawValue * step.signal->factor + step.signal->offset;
        d.present = true;
        ++present;
    }
    return present;
}
