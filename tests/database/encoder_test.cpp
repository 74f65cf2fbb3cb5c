// SPDX-License-Identifier: GPL-3.0-or-later
#include "bitreference.h"
#include "dbtestutil.h"
#include "database/messagedecoder.h"
#include "database/signalencoder.h"

#include <gtest/gtest.h>

#include <random>

// Writing a raw value and decoding it again gives it back, and no other bit changes.
TEST(Encoder, RawRoundTripTouchesNoOtherBits)
{
    // The fixed seed makes every run draw the same starts, signs and values, so a failure repeats.
    std::mt19937_64 random(7);
    for (TDbByteOrder order : {TDbByteOrder::Intel, TDbByteOrder::Motorola}) {
        for (unsigned length = 1; length <= 64; ++length) {
            // Starts advance by 1 to 3 bits, so each length meets a sample of the 64 positions,
            // not all of them.
            for (unsigned start = 0; start < 64; start += 1 + unsigned(random() % 3)) {
                TDbMessage m;
                m.length = 16;
                m.signals.push_back(makeSignal("S", start, length, order, random() % 2 == 1));
                const TDbSignal& s = m.signals[0];
                unsigned positions[64];
                if (!referenceBits(s, 16, positions))
                    continue;
                uint8_t payload[16], before[16];
                for (uint8_t& b : payload)
                    b = uint8_t(random());
                std::copy(payload, payload + 16, before);
                uint64_t bits = random();
                // Shifting a 64-bit value by 64 is undefined in C++, so the mask is built for
                // shorter signals alone.
                if (length < 64)
                    bits &= (uint64_t(1) << length) - 1;
                int64_t raw = int64_t(bits);
                // Copies the sign bit upwards as the decoder is expected to: with length 4, bits
                // 1010 become -6, not 10.
                if (s.isSigned && length < 64 && (bits >> (length - 1)) & 1)
                    raw = int64_t(bits | ~((uint64_t(1) << length) - 1));
                const TEncodeResult r = encodeRawSignal(m, s, raw, payload, 16);
                ASSERT_TRUE(r.ok) << r.message;
                TDecodedSignal out[1];
                TMessageDecoder(m).decode(payload, 16, out);
                ASSERT_EQ(out[0].raw, raw) << "start " << start << " length " << length;
                bool mine[128] = {};
                for (unsigned i = 0; i < length; ++i)
                    mine[positions[i]] = true;
                // Bits are numbered byte times 8 plus the place from the low end, the same
                // numbering as in positions.
                for (unsigned bit = 0; bit < 128; ++bit)
                    if (!mine[bit])
                        ASSERT_EQ((payload[bit / 8] >> (bit % 8)) & 1, (before[bit / 8] >> (bit % 8)) & 1) << bit;
            }
        }
    }
}

TEST(Encoder, PhysicalToNearestRawAndRefusals)
{
    // Raw 0 to 255 spans -10 to 117.5 here, as raw is (physical + 10) / 0.5.
    TDbSignal u8 = makeSignal("Level", 0, 8, TDbByteOrder::Intel);
    u8.factor = 0.5;
    u8.offset = -10;
    TDbSignal s4 = makeSignal("Small", 0, 4, TDbByteOrder::Intel, true);
    TDbSignal u64 = makeSignal("Wide", 0, 64, TDbByteOrder::Intel);
    struct Case {
        const TDbSignal* signal;
        double physical;
        bool ok;
        int64_t raw;
    };
    // Rounding comes before the range check, and halves go away from zero: 6.5 gives 7, and -10.3
    // is raw -0.6, which becomes -1 and is refused. For the 64-bit signal, 2^64 - 2048 is the
    // largest double below 2^64. The highest raw value turned into a double would round up to
    // 2^64, so a plain "not above the maximum" test would let 2^64 in.
    const Case cases[] = {
        {&u8, -10, true, 0},    {&u8, 117.5, true, 255}, {&u8, 117.75, false, 0},  // raw 255.5 rounds to 256
        {&u8, 117.76, false, 0}, {&u8, -10.3, false, 0},  {&u8, 0.26, true, 21},
        {&s4, -8, true, -8},    {&s4, 7, true, 7},       {&s4, 8, false, 0},        {&s4, -9, false, 0},
        {&s4, -7.5, true, -8},  {&s4, 6.5, true, 7},
        {&u64, 18446744073709549568.0, true, int64_t(18446744073709549568ull)}, {&u64, 18446744073709551616.0, false, 0},
        {&u64, -1, false, 0},
    };
    for (const Case& c : cases) {
        const TEncodeResult r = physicalToRaw(*c.signal, c.physical);
        EXPECT_EQ(r.ok, c.ok) << c.signal->name << " " << c.physical << " " << r.message;
        if (c.ok && r.ok)
            EXPECT_EQ(r.raw, c.raw) << c.signal->name << " " << c.physical;
        // A refusal has to name its signal; the raw value of such a case is not looked at.
        if (!c.ok)
            EXPECT_NE(r.message.find(std::string(c.signal->name)), std::string::npos) << r.message;
    }
    // NaN compares false with both limits, so it can slip through a range check that looks for
    // values outside.
    EXPECT_FALSE(physicalToRaw(u8, std::nan("")).ok);
}

TEST(Encoder, RefusalWritesNothing)
{
    TDbMessage m;
    m.length = 8;
    // Level fills byte 1, so a one-byte payload cannot hold it.
    m.signals.push_back(makeSignal("Level", 8, 8, TDbByteOrder::Intel));
    uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const TEncodeResult r = encodeSignal(m, m.signals[0], 300, payload, 8);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("outside"), std::string::npos) << r.message;
    EXPECT_EQ(payload[1], 2);
    EXPECT_FALSE(encodeSignal(m, m.signals[0], 3, payload, 1).ok);   // payload too short
    // The nearest raw values outside 0 to 255. Cut to 8 bits, they would turn into 0 and 255
    // without notice.
    EXPECT_FALSE(encodeRawSignal(m, m.signals[0], 256, payload, 8).ok);
    EXPECT_FALSE(encodeRawSignal(m, m.signals[0], -1, payload, 8).ok);
}

TEST(Encoder, FloatSignals)
{
    TDbMessage m;
    m.length = 8;
    m.signals.push_back(makeSignal("F", 0, 32, TDbByteOrder::Intel));
    m.signals[0].valueType = TDbValueType::Float;
    m.signals[0].factor = 0.5;
    uint8_t payload[8] = {};
    // 3.25 / 0.5 is 6.5, which a float holds exactly, so the round trip loses nothing.
    ASSERT_TRUE(encodeSignal(m, m.signals[0], 3.25, payload, 8).ok);
    TDecodedSignal out[1];
    TMessageDecoder(m).decode(payload, 8, out);
    EXPECT_DOUBLE_EQ(out[0].value, 3.25);
    // 1e300 / 0.5 is a finite double but far above the largest float, about 3.4e38.
    EXPECT_FALSE(encodeSignal(m, m.signals[0], 1e300, payload, 8).ok);
}

TEST(Encoder, MultiplexedSignalSetsItsMultiplexors)
{
    TDbMessage m;
    m.length = 8;
    TDbSignal root = makeSignal("Root", 0, 4, TDbByteOrder::Intel);
    root.muxRole = TDbMuxRole::Multiplexor;
    TDbSignal mid = makeSignal("Mid", 4, 4, TDbByteOrder::Intel);
    mid.muxRole = TDbMuxRole::MultiplexedMultiplexor;
    // multiplexor is an index into m.signals, so it depends on the order of the list assigned
    // below.
    mid.multiplexor = 0;
    const TDbMuxRange ranges[] = {{5, 7}};
    mid.muxRanges = ranges;
    TDbSignal leaf = makeSignal("Leaf", 8, 8, TDbByteOrder::Intel);
    leaf.muxRole = TDbMuxRole::Multiplexed;
    leaf.multiplexor = 1;
    leaf.muxValue = 2;
    TDbSignal orphan = makeSignal("Orphan", 16, 8, TDbByteOrder::Intel);
    orphan.muxRole = TDbMuxRole::Multiplexed;
    m.signals = {root, mid, leaf, orphan};
    uint8_t payload[8] = {0, 0, 0, 0xAA};
    ASSERT_TRUE(encodeSignal(m, m.signals[2], 0x42, payload, 8).ok);
    // Leaf needs Mid at 2, and Mid needs Root in 5 to 7. The encoder sets the whole chain and
    // takes the first value of the range: Root 5 in the low half, Mid 2 in the high half.
    EXPECT_EQ(payload[0], 0x25);
    EXPECT_EQ(payload[1], 0x42);
    EXPECT_EQ(payload[3], 0xAA);
    TDecodedSignal out[4];
    TMessageDecoder(m).decode(payload, 8, out);
    EXPECT_TRUE(out[2].present);
    EXPECT_EQ(out[2].raw, 0x42);
    // Orphan is multiplexed but was given no multiplexor, so there is no selector value that would
    // make it present.
    const TEncodeResult r = encodeSignal(m, m.signals[3], 1, payload, 8);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("no multiplexor"), std::string::npos) << r.message;
}
