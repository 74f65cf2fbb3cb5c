// SPDX-License-Identifier: GPL-3.0-or-later
#include "bitreference.h"
#include "dbtestutil.h"
#include "support/allocationcounter.h"
#include "database/databaseset.h"
#include "database/j1939.h"
#include "database/messagedecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {



// Fills the bits above the signal with copies of its top bit. With 12 bits, 0x800 has bit 11 set,
// so ORing in ~0xFFF gives -2048. A length of 64 is left alone, since it has no bits to fill and
// shifting by 64 is undefined. The length must be at least 1.
int64_t signExtend(uint64_t raw, unsigned length)
{
    if (length < 64 && (raw >> (length - 1)) & 1)
        raw |= ~((uint64_t(1) << length) - 1);
    return int64_t(raw);
}

} // namespace

// Every start bit and length of both byte orders, against the bit-by-bit walk.
TEST(Decoder, EveryLayoutMatchesTheBitWalk)
{
    // The fixed seed yields the same payloads on every run, so a failure can be repeated.
    std::mt19937_64 random(25);
    uint8_t payload[64];
    for (TDbByteOrder order : {TDbByteOrder::Intel, TDbByteOrder::Motorola}) {
        for (unsigned length = 1; length <= 64; ++length) {
            for (unsigned start = 0; start < 128; ++start) {
                for (bool isSigned : {false, true}) {
                    // Starts up to 127 combined with lengths up to 64 also produce signals that
                    // run past the 16 bytes, so absent signals are covered as well as present
                    // ones.
                    TDbMessage m = makeMessage(1, false, 16, {makeSignal("S", start, length, order, isSigned)});
                    TMessageDecoder decoder(m);
                    TDecodedSignal out[1];
                    for (int round = 0; round < 3; ++round) {
                        // All 64 bytes are filled although a frame has at most 16, so bytes behind
                        // the end of the frame hold noise and not convenient zeros.
                        for (uint8_t& b : payload)
                            b = uint8_t(random());
                        // Two rounds use the full 16 bytes; the third takes a random length from 0
                        // to 16, which includes the empty frame.
                        const size_t frameLength = round == 2 ? size_t(random() % 17) : 16;
                        uint64_t expected = 0;
                        const bool fits = referenceExtract(m.signals[0], payload, frameLength, expected);
                        decoder.decode(payload, frameLength, out);
                        ASSERT_EQ(out[0].present, fits) << "start " << start << " length " << length;
                        // The reference gives no value when a bit lies past the frame, so there is
                        // nothing more to compare.
                        if (!fits)
                            continue;
                        if (isSigned) {
                            ASSERT_EQ(out[0].raw, signExtend(expected, length))
                                << (order == TDbByteOrder::Intel ? "Intel" : "Motorola") << " start " << start
                                << " length " << length;
                            // makeSignal() sets no factor or offset, so the physical value must
                            // equal the raw one. Above 2^53 the conversion to double rounds, but
                            // it does so in the same way on both sides.
                            ASSERT_EQ(out[0].value, double(signExtend(expected, length)));
                        } else {
                            ASSERT_EQ(out[0].rawUnsigned(), expected)
                                << (order == TDbByteOrder::Intel ? "Intel" : "Motorola") << " start " << start
                                << " length " << length;
                            ASSERT_EQ(out[0].value, double(expected));
                        }
                    }
                }
            }
        }
    }
}

TEST(Decoder, KnownValues)
{
    struct Case {
        const char* name;
        unsigned start, length;
        TDbByteOrder order;
        bool isSigned;
        std::vector<uint8_t> payload;
        // Holds the bit pattern as a signed number, so unsigned 64-bit values with the top bit set
        // are cast and appear negative here.
        int64_t raw;
    };
    // In the Intel case at bit 4, the bytes 30 12 0A read as 0x0A1230, and shifting right by 4
    // gives 0xA123. In the Motorola case at bit 3, the low nibble of 0x0A comes first, then 0xBC,
    // giving 0xABC. The two 64-bit cases off the byte boundary span nine bytes, more than a single
    // 64-bit load can hold.
    const Case cases[] = {
        {"Intel byte", 8, 8, TDbByteOrder::Intel, false, {0x00, 0xAB}, 0xAB},
        {"Intel 16 bits across bytes", 4, 16, TDbByteOrder::Intel, false, {0x30, 0x12, 0x0A}, 0xA123},
        {"Motorola 16 bits", 7, 16, TDbByteOrder::Motorola, false, {0x12, 0x34}, 0x1234},
        {"Motorola start 3 length 12", 3, 12, TDbByteOrder::Motorola, false, {0x0A, 0xBC, 0xD0}, 0xABC},
        {"Motorola nibble", 3, 4, TDbByteOrder::Motorola, false, {0x0C}, 0xC},
        {"signed Intel -1", 0, 8, TDbByteOrder::Intel, true, {0xFF}, -1},
        {"signed 12 bits -2048", 0, 12, TDbByteOrder::Intel, true, {0x00, 0x08}, -2048},
        {"signed Motorola -2", 7, 16, TDbByteOrder::Motorola, true, {0xFF, 0xFE}, -2},
        {"Intel 64 bits", 0, 64, TDbByteOrder::Intel, false, {1, 2, 3, 4, 5, 6, 7, 0x88}, int64_t(0x8807060504030201ull)},
        {"Motorola 64 bits", 7, 64, TDbByteOrder::Motorola, false, {0x88, 2, 3, 4, 5, 6, 7, 8}, int64_t(0x8802030405060708ull)},
        {"signed 64 bits", 0, 64, TDbByteOrder::Intel, true, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -2},
        {"Intel 64 bits off the byte", 4, 64, TDbByteOrder::Intel, false,
         {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x0F}, int64_t(0xFFEDCBA987654321ull)},
        {"Motorola 64 bits off the byte", 3, 64, TDbByteOrder::Motorola, false,
         {0x0F, 0xED, 0xCB, 0xA9, 0x87, 0x65, 0x43, 0x21, 0xF0}, int64_t(0xFEDCBA987654321Full)},
    };
    for (const Case& c : cases) {
        TDbMessage m = makeMessage(1, false, 9, {makeSignal("S", c.start, c.length, c.order, c.isSigned)});
        TMessageDecoder decoder(m);
        TDecodedSignal out[1];
        // The frame is just as long as the case's own bytes, from one to nine, so decoding must
        // not depend on eight bytes being there.
        decoder.decode(c.payload.data(), c.payload.size(), out);
        ASSERT_TRUE(out[0].present) << c.name;
        EXPECT_EQ(out[0].raw, c.raw) << c.name;
    }
}

TEST(Decoder, PhysicalValueAndFloats)
{
    TDbSignal scaled = makeSignal("Speed", 0, 16, TDbByteOrder::Intel);
    scaled.factor = 0.125;
    scaled.offset = -40;
    scaled.minimum = 0;
    scaled.maximum = 10;   // documentation only: no clamp
    TDbSignal f = makeSignal("F", 16, 32, TDbByteOrder::Intel);
    // The 32 bits are taken as a float, not converted from an integer, and the factor applies
    // afterwards: -1.5 times 2 gives -3.
    f.valueType = TDbValueType::Float;
    f.factor = 2;
    TDbSignal d = makeSignal("D", 7, 64, TDbByteOrder::Motorola);
    d.valueType = TDbValueType::Double;
    TDbMessage m = makeMessage(1, false, 8, {scaled, f});
    TDbMessage md = makeMessage(2, false, 8, {d});

    // The first two bytes give 0x1F40, which is 8000. Times 0.125 minus 40 that makes 960, far
    // above the stated maximum of 10, so a clamp would show.
    uint8_t payload[8] = {0x40, 0x1F};
    const float fv = -1.5f;
    std::memcpy(payload + 2, &fv, 4);   // this test runs on little-endian machines
    TDecodedSignal out[2];
    EXPECT_EQ(TMessageDecoder(m).decode(payload, 8, out), 2u);
    EXPECT_EQ(out[0].raw, 0x1F40);
    EXPECT_DOUBLE_EQ(out[0].value, 0x1F40 * 0.125 - 40);
    EXPECT_DOUBLE_EQ(out[1].rawValue, -1.5);
    EXPECT_DOUBLE_EQ(out[1].value, -3.0);

    const double dv = 1234.5678;
    uint64_t bits;
    std::memcpy(&bits, &dv, 8);
    uint8_t big[8];
    // Writes the most significant byte first, as a Motorola signal starting at bit 7 expects:
    // index 0 takes the top byte with a shift of 56, index 7 the lowest with a shift of 0.
    for (int i = 0; i < 8; ++i)
        big[i] = uint8_t(bits >> (56 - 8 * i));
    TMessageDecoder(md).decode(big, 8, out);
    // Exact equality is right here, because the bits are only moved and no scaling is set.
    EXPECT_EQ(out[0].value, dv);
}

TEST(Decoder, ShortFrameLeavesSignalsOut)
{
    // A ends in byte 0, B covers bytes 1 and 2, and C covers bytes 2 and 3, so they need frames of
    // 1, 3 and 4 bytes.
    TDbMessage m = makeMessage(1, false, 8,
                               {makeSignal("A", 0, 8, TDbByteOrder::Intel), makeSignal("B", 8, 16, TDbByteOrder::Intel),
                                makeSignal("C", 23, 16, TDbByteOrder::Motorola)});
    TMessageDecoder decoder(m);
    TDecodedSignal out[3];
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        size_t length;
        bool a, b, c;
    };
    // At length 2 the first half of B is there, yet B counts as absent: a signal is decoded whole
    // or not at all.
    for (const Case& c : {Case{0, false, false, false}, Case{1, true, false, false}, Case{2, true, false, false},
                          Case{3, true, true, false}, Case{4, true, true, true}, Case{5, true, true, true}}) {
        decoder.decode(payload, c.length, out);
        EXPECT_EQ(out[0].present, c.a) << c.length;
        EXPECT_EQ(out[1].present, c.b) << c.length;
        EXPECT_EQ(out[2].present, c.c) << c.length;
    }
}

TEST(Decoder, SignalPastTheMessageLengthDecodesFromLongerFrames)
{
    // Bit 96 is the start of byte 12, beyond the 8 bytes declared for the message. What counts is
    // the length of the received frame: 8 bytes leave the signal out and 16 bring it in.
    TDbMessage m = makeMessage(1, false, 8, {makeSignal("Far", 96, 8, TDbByteOrder::Intel)});
    TMessageDecoder decoder(m);
    TDecodedSignal out[1];
    uint8_t payload[64] = {};
    payload[12] = 0x5A;
    decoder.decode(payload, 8, out);
    EXPECT_FALSE(out[0].present);
    decoder.decode(payload, 16, out);
    ASSERT_TRUE(out[0].present);
    EXPECT_EQ(out[0].raw, 0x5A);
}

TEST(Decoder, SixtyFourBytePayloads)
{
    // Bit 499 is bit 3 of byte 62, so the Motorola signal takes that byte's low nibble and all of
    // byte 63: 0xA and 0xBC make 0xABC. The last signal needs bits 511 and 512, and the second of
    // these would lie in byte 64.
    TDbMessage m = makeMessage(1, false, 64,
                               {makeSignal("Last", 504, 8, TDbByteOrder::Intel),
                                makeSignal("LastMotorola", 499, 12, TDbByteOrder::Motorola),
                                makeSignal("Beyond", 511, 2, TDbByteOrder::Intel)});
    TMessageDecoder decoder(m);
    TDecodedSignal out[3];
    uint8_t payload[64] = {};
    payload[62] = 0x0A;
    payload[63] = 0xBC;
    decoder.decode(payload, 64, out);
    EXPECT_EQ(out[0].raw, 0xBC);
    EXPECT_EQ(out[1].raw, 0xABC);
    EXPECT_FALSE(out[2].present);
}

TEST(Decoder, SimpleMultiplexing)
{
    TDbSignal mux = makeSignal("Mux", 0, 8, TDbByteOrder::Intel);
    mux.muxRole = TDbMuxRole::Multiplexor;
    TDbSignal a = makeSignal("A", 8, 8, TDbByteOrder::Intel);
    a.muxRole = TDbMuxRole::Multiplexed;
    a.muxValue = 1;
    // The multiplexor is given as a position in the message's signal list, here {a, b, mux,
    // plain}, so 2 means mux.
    a.multiplexor = 2;
    TDbSignal b = makeSignal("B", 8, 16, TDbByteOrder::Intel);
    b.muxRole = TDbMuxRole::Multiplexed;
    b.muxValue = 2;
    b.multiplexor = 2;
    TDbSignal plain = makeSignal("Plain", 56, 8, TDbByteOrder::Intel);
    // the multiplexor stands after the signals it selects: the plan decodes it first anyway
    TDbMessage m = makeMessage(1, false, 8, {a, b, mux, plain});
    TMessageDecoder decoder(m);
    TDecodedSignal out[4];
    uint8_t payload[8] = {1, 0x11, 0x22, 0, 0, 0, 0, 0x77};
    // The return value counts the signals present: the multiplexor, A and the plain one.
    EXPECT_EQ(decoder.decode(payload, 8, out), 3u);
    EXPECT_TRUE(out[0].present);
    EXPECT_EQ(out[0].raw, 0x11);
    EXPECT_FALSE(out[1].present);
    EXPECT_TRUE(out[3].present);
    payload[0] = 2;
    decoder.decode(payload, 8, out);
    EXPECT_FALSE(out[0].present);
    // B overlaps A in byte 1 and now takes bytes 1 and 2, low byte first: 0x11 and 0x22 give
    // 0x2211.
    EXPECT_EQ(out[1].raw, 0x2211);
    payload[0] = 3;
    // No signal is selected by 3, which is no error: the multiplexor and the plain signal remain.
    EXPECT_EQ(decoder.decode(payload, 8, out), 2u);
}

TEST(Decoder, ExtendedMultiplexingChainsAndRanges)
{
    TDbSignal root = makeSignal("Root", 0, 4, TDbByteOrder::Intel);
    root.muxRole = TDbMuxRole::Multiplexor;
    TDbSignal mid = makeSignal("Mid", 4, 4, TDbByteOrder::Intel);
    mid.muxRole = TDbMuxRole::MultiplexedMultiplexor;
    mid.multiplexor = 0;
    // Both ends of a range belong to it, so Mid is present when Root is 3, 5, 6 or 7, but not 4.
    const TDbMuxRange midRanges[] = {{3, 3}, {5, 7}};
    mid.muxRanges = midRanges;
    TDbSignal leaf = makeSignal("Leaf", 8, 8, TDbByteOrder::Intel);
    leaf.muxRole = TDbMuxRole::Multiplexed;
    leaf.multiplexor = 1;
    leaf.muxValue = 9;   // overridden by the range
    const TDbMuxRange leafRanges[] = {{2, 2}};
    leaf.muxRanges = leafRanges;
    TDbMessage m = makeMessage(1, false, 8, {leaf, mid, root});
    // Positions follow the order leaf, mid, root of the finished message, so Leaf points to 1 and
    // Mid to 2. This replaces the value given to Mid above.
    m.signals[0].multiplexor = 1;
    m.signals[1].multiplexor = 2;
    TMessageDecoder decoder(m);
    TDecodedSignal out[3];
    struct Case {
        uint8_t byte0;
        bool mid, leaf;
    };
    // The low nibble is Root and the high one Mid. 0x23 has Root 3 and Mid 2, so both signals
    // appear. 0x33 has Mid 3, which drops only Leaf. In 0x24 and 0x29 the high nibble is still 2,
    // but Root does not select Mid, so Leaf must go along with it.
    for (const Case& c : {Case{0x23, true, true}, Case{0x26, true, true}, Case{0x24, false, false},
                          Case{0x33, true, false}, Case{0x29, false, false}}) {
        const uint8_t payload[2] = {c.byte0, 0x42};
        decoder.decode(payload, 2, out);
        EXPECT_TRUE(out[2].present);
        EXPECT_EQ(out[1].present, c.mid) << int(c.byte0);
        EXPECT_EQ(out[0].present, c.leaf) << int(c.byte0);
    }
}

// A is selected by B and B by A, so neither can be decoded first. Building the decoder must still
// come to an end, and both signals stay absent.
TEST(Decoder, MultiplexorLoopNeverDecodes)
{
    TDbSignal a = makeSignal("A", 0, 8, TDbByteOrder::Intel);
    a.muxRole = TDbMuxRole::MultiplexedMultiplexor;
    a.multiplexor = 1;
    TDbSignal b = makeSignal("B", 8, 8, TDbByteOrder::Intel);
    b.muxRole = TDbMuxRole::MultiplexedMultiplexor;
    b.multiplexor = 0;
    TDbMessage m = makeMessage(1, false, 8, {a, b});
    TDecodedSignal out[2];
    const uint8_t payload[8] = {};
    EXPECT_EQ(TMessageDecoder(m).decode(payload, 8, out), 0u);
}

TEST(Decoder, ValueLabels)
{
    // The signal is signed, so the byte 0xFF reads as -1 and finds "Reverse". A value without a
    // description, such as 2, gives an empty label.
    TDbSignal s = makeSignal("Gear", 0, 8, TDbByteOrder::Intel, true);
    const TDbValueDescription labels[] = {{-1, "Reverse"}, {0, "Neutral"}, {1, "First"}};
    s.valueDescriptions = labels;
    TDbMessage m = makeMessage(1, false, 1, {s});
    TDecodedSignal out[1];
    const uint8_t reverse = 0xFF, second = 2;
    TMessageDecoder decoder(m);
    decoder.decode(&reverse, 1, out);
    EXPECT_EQ(out[0].label(), "Reverse");
    decoder.decode(&second, 1, out);
    EXPECT_EQ(out[0].label(), "");

    // a float signal's description is that of its whole value
    TDbSignal f = makeSignal("Mode", 0, 32, TDbByteOrder::Intel);
    f.valueType = TDbValueType::Float;
    const TDbValueDescription modes[] = {{3, "Three"}};
    f.valueDescriptions = modes;
    TDbMessage fm = makeMessage(2, false, 4, {f});
    TMessageDecoder floats(fm);
    // 3.5 must not be cut down to 3 and pick up that label.
    for (const float v : {3.0f, 3.5f}) {
        uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        floats.decode(bytes, 4, out);
        EXPECT_EQ(out[0].label(), v == 3.0f ? "Three" : "") << v;
    }
}

TEST(DatabaseSet, FindsByIdentifierAndFlag)
{
    auto a = std::make_shared<TSignalDatabase>();
    a->fileName = "a.dbc";
    // The same identifier appears twice in this database, once standard and once extended. That is
    // no clash, because the flag is part of the key.
    a->messages.push_back(makeMessage(0x100, false, 8, {makeSignal("A", 0, 8, TDbByteOrder::Intel)}));
    a->messages.push_back(makeMessage(0x100, true, 8, {makeSignal("AX", 0, 8, TDbByteOrder::Intel)}));
    auto b = std::make_shared<TSignalDatabase>();
    b->fileName = "b.dbc";
    b->messages.push_back(makeMessage(0x100, false, 8, {makeSignal("B", 0, 8, TDbByteOrder::Intel)}));
    b->messages.push_back(makeMessage(0x200, false, 8, {makeSignal("C", 0, 8, TDbByteOrder::Intel)}));
    TDatabaseSet set;
    EXPECT_TRUE(set.add(a).empty());
    // Identifier 0x100 with the standard flag is already taken by the first database. The problem
    // is filed under the one being added and names the other in its text.
    const std::vector<TDbProblem> clash = set.add(b);
    ASSERT_EQ(clash.size(), 1u);
    EXPECT_NE(clash[0].message.find("a.dbc"), std::string::npos);
    EXPECT_EQ(clash[0].file, "b.dbc");

    ASSERT_TRUE(set.find(0x100, false));
    // On a clash the database added first keeps the identifier, while the second one's other
    // messages, such as 0x200, are still found.
    EXPECT_EQ(set.find(0x100, false)->message->signals[0].name, "A");
    EXPECT_EQ(set.find(0x100, true)->message->signals[0].name, "AX");
    EXPECT_EQ(set.find(0x200, false)->database, b.get());
    EXPECT_FALSE(set.find(0x200, true));
    EXPECT_FALSE(set.find(0x300, false));

    TDecodedSignal out[4];
    const uint8_t payload[1] = {7};
    size_t present = 0;
    // One byte is enough for the signal although the message declares 8.
    ASSERT_TRUE(set.decode(0x200, false, payload, 1, out, &present));
    EXPECT_EQ(present, 1u);
    EXPECT_EQ(out[0].raw, 7);
}

TEST(DatabaseSet, ManyMessages)
{
    auto db = std::make_shared<TSignalDatabase>();
    // Multiplying by 7919 spreads the identifiers out and keeps them distinct, since the largest,
    // 4999 * 7919, is still below the modulus. Odd steps are extended, even ones standard.
    for (uint32_t id = 0; id < 5000; ++id)
        db->messages.push_back(makeMessage(id * 7919 % 0x1FFFFFFF, id % 2 == 1, 8, {}));
    TDatabaseSet set;
    set.add(db);
    for (const TDbMessage& m : db->messages) {
        const TDbFrameMatch* found = set.find(m.id, m.extended);
        ASSERT_TRUE(found);
        // Compares addresses, so the match must point at the database's own message and not at a
        // copy.
        EXPECT_EQ(found->message, &m);
    }
}

TEST(J1939, PgnOfIdentifiers)
{
    // The PGN comes from the bits above the source address, without the priority. A PF byte of
    // 0xF0 or more keeps the PS byte, so 0x0CF004FE gives 0xF004; a smaller one, as in 0x18EA00FE,
    // has PS cleared.
    EXPECT_EQ(j1939Pgn(0x0CF004FE), 0xF004u);   // PDU2: PS is part of the PGN
    EXPECT_EQ(j1939Pgn(0x18EA00FE), 0xEA00u);   // PDU1: the destination is not
    EXPECT_EQ(j1939Pgn(0x18EAFF00), 0xEA00u);
    EXPECT_EQ(j1939Pgn(0x1BFECA00), 0x3FECAu);  // both page bits
}

TEST(J1939, MessagesMatchOnPgn)
{
    auto db = std::make_shared<TSignalDatabase>();
    TDbMessage eec1 = makeMessage(0x0CF00400, true, 8, {makeSignal("Speed", 24, 16, TDbByteOrder::Intel)});
    eec1.j1939 = true;
    eec1.name = "EEC1";
    TDbMessage request = makeMessage(0x18EA0000, true, 3, {});
    request.j1939 = true;
    request.name = "Request";
    // Has the same PGN as EEC1 and differs only in its source address, 0x0F instead of 0x00.
    TDbMessage fromRetarder = makeMessage(0x0CF0040F, true, 8, {});
    fromRetarder.j1939 = true;
    fromRetarder.name = "EEC1Retarder";
    TDbMessage plain = makeMessage(0x0CF00500, true, 8, {});
    plain.name = "NotJ1939";
    db->messages = {eec1, request, fromRetarder, plain};
    TDatabaseSet set;
    set.add(db);
    struct Case {
        uint32_t id;
        const char* expected;   // null: no match
    };
    // Priority does not matter: 0x18F0040F still finds the retarder by its source address. Source
    // 0x01 belongs to neither message, so 0x18F00401 falls to EEC1, the first in the list.
    // NotJ1939 matches only its exact identifier, so 0x18F00500 finds nothing.
    const Case cases[] = {
        {0x0CF00400, "EEC1"}, {0x18F00401, "EEC1"}, {0x0CF0040F, "EEC1Retarder"}, {0x18F0040F, "EEC1Retarder"},
        {0x18EA21FE, "Request"}, {0x18EAFF00, "Request"}, {0x0CF00500, "NotJ1939"}, {0x18F00500, nullptr},
        {0x0CF10400, nullptr},
    };
    for (const Case& c : cases) {
        const TDbFrameMatch* found = set.find(c.id, true);
        if (!c.expected) {
            EXPECT_FALSE(found) << std::hex << c.id;
        } else {
            ASSERT_TRUE(found) << std::hex << c.id;
            EXPECT_EQ(found->message->name, c.expected) << std::hex << c.id;
        }
    }
    // A standard frame must not match by PGN, which exists only in 29-bit identifiers.
    EXPECT_FALSE(set.find(0x0CF00400 & 0x7FF, false));
}

TEST(Decoder, DecodingAllocatesNothing)
{
    auto db = std::make_shared<TSignalDatabase>();
    TDbSignal mux = makeSignal("Mux", 0, 8, TDbByteOrder::Intel);
    mux.muxRole = TDbMuxRole::Multiplexor;
    TDbSignal paged = makeSignal("Paged", 15, 12, TDbByteOrder::Motorola, true);
    paged.muxRole = TDbMuxRole::Multiplexed;
    paged.multiplexor = 0;
    const TDbValueDescription labels[] = {{16, "Sixteen"}};   // bits 0x01 0x2. of bytes 1 and 2
    paged.valueDescriptions = labels;
    db->messages.push_back(makeMessage(0x10, false, 8, {mux, paged, makeSignal("Wide", 0, 64, TDbByteOrder::Intel)}));
    TDbMessage j = makeMessage(0x18F00400, true, 8, {makeSignal("J", 0, 8, TDbByteOrder::Intel)});
    j.j1939 = true;
    db->messages.push_back(j);
    TDatabaseSet set;
    set.add(db);
    // The buffer is allocated before counting starts and sized for the largest message in the set,
    // so it serves each identifier in the loop.
    std::vector<TDecodedSignal> out(set.maxSignalCount());
    const uint8_t payload[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    size_t labelled = 0;
    // Must come after all the set-up, which does allocate; from here on only decoding and label
    // lookups run.
    CountedAllocations counted;
    // The three identifiers take different paths: an exact match with multiplexing, a J1939 match
    // with another source address, and no match at all.
    for (uint32_t id : {0x10u, 0x18F00455u, 0x11u}) {
        if (const TDbFrameMatch* m = set.decode(id, id > 0x7FF, payload, 8, out))
            for (size_t i = 0; i < m->decoder.signalCount(); ++i)
                labelled += out[i].label().size();
    }
    EXPECT_EQ(counted.count(), 0);
    // Paged reads 0x01 and the high nibble of 0x02, which gives 0x010 or 16, and "Sixteen" has 7
    // characters. This proves that the loop did decode, so the count of zero means something.
    EXPECT_EQ(labelled, 7u);
}
