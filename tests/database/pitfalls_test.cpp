// SPDX-License-Identifier: GPL-3.0-or-later
// The traps of DBC files found in the wild, one fixture file each.
#include "dbtestutil.h"
#include "database/databaseset.h"
#include "database/dbcreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace {


// Loads DBC fixtures and checks both what the reader complains about and what it keeps. Each test
// reads its file through readFixture and passes the result to expectProblems, which fixes the
// number and the order of the problems, so a new warning from the reader fails here until it is
// listed. After that the tests look into the database, partly through signal(), and several add it
// to a TDatabaseSet to find or decode frames with payloads written by hand.
TDbReadResult readFixture(const char* name)
{
    return readDbcFile(std::string(TEST_DATA_DIR "/") + name);
}

// Problems whose text holds each of the words, in order.
void expectProblems(const TDbReadResult& r, std::initializer_list<const char*> words)
{
    // The sizes are compared first so that the index below stays in range. A failed ASSERT leaves
    // this function but not the test that called it. An empty list demands that there are no
    // problems.
    ASSERT_EQ(r.problems.size(), words.size()) << problemsText(r);
    size_t i = 0;
    for (const char* w : words) {
        EXPECT_NE(r.problems[i].message.find(w), std::string::npos) << "expected '" << w << "' in "
                                                                     << r.problems[i].toString();
        ++i;
    }
}

const TDbSignal& signal(const TSignalDatabase& db, const char* message, const char* name)
{
    const TDbMessage* m = db.findMessage(message);
    // EXPECT and not ASSERT, as ASSERT can stand only in functions that return void.
    EXPECT_TRUE(m) << message;
    const TDbSignal* s = m ? m->findSignal(name) : nullptr;
    EXPECT_TRUE(s) << name;
    // Static, so the reference returned for a missing signal stays valid and the caller's checks
    // fail one by one instead of crashing.
    static const TDbSignal none;
    return s ? *s : none;
}

} // namespace

TEST(Pitfalls, IndependentSignalsAreInNoFrame)
{
    const TDbReadResult r = readFixture("independent.dbc");
    ASSERT_TRUE(r.database);
    expectProblems(r, {});
    const TSignalDatabase& db = *r.database;
    ASSERT_EQ(db.messages.size(), 1u);
    EXPECT_EQ(db.messages[0].name, "Real");
    ASSERT_EQ(db.independentSignals.size(), 2u);
    EXPECT_EQ(db.independentSignals[0].comment, "not in any frame");
    EXPECT_EQ(db.independentSignals[0].valueLabel(0), "Zero");
    TDatabaseSet set;
    set.add(r.database);
    EXPECT_EQ(set.messageCount(), 1u);
    // DBC files keep such signals under the pseudo identifier 0xC0000000. Without bit 31 that is
    // 0x40000000, and cut to 29 bits it is 0; neither may turn up as a frame.
    EXPECT_FALSE(set.find(0x40000000, true));
    EXPECT_FALSE(set.find(0, true));
}

TEST(Pitfalls, Multiplexing)
{
    const TDbReadResult r = readFixture("multiplex.dbc");
    ASSERT_TRUE(r.database);
    expectProblems(r, {"no multiplexor", "no signal Nobody"});
    // Lines are counted from 1 in the fixture, so adding a line above these statements moves both
    // numbers.
    EXPECT_EQ(r.problems[0].line, 17);
    EXPECT_EQ(r.problems[1].line, 24);
    TDatabaseSet set;
    set.add(r.database);
    // Filled by position in the message, absent signals included, and overwritten by each decode;
    // it must be as large as the message with the most signals.
    TDecodedSignal out[8];
    struct Case {
        uint32_t id;
        std::vector<uint8_t> payload;
        std::vector<const char*> present;   // in the database's order
    };
    // For message 301 the low half of byte 0 is Root and the high half is Mid, so 0x23 reads as
    // Root 3 and Mid 2. A signal is present only if its whole chain of selectors matches: with
    // 0x24 Mid is absent, and Leaf goes with it although the bits of Mid still say 2.
    const Case cases[] = {
        {300, {0, 0x34, 0x12, 0, 0, 0, 0, 9}, {"Page", "Always", "Zero"}},
        {300, {1, 0xFF, 0, 0, 0, 0, 0, 9}, {"Page", "Always", "One"}},
        {300, {2, 0, 0, 0, 0, 0, 0, 9}, {"Page", "Always"}},
        {301, {0x23, 0x11, 0x22}, {"Root", "Mid", "Leaf"}},    // Root 3 selects Mid, Mid 2 selects Leaf
        {301, {0x27, 0x11, 0x22}, {"Root", "Mid", "Leaf"}},    // 7 is in 5-7
        {301, {0x24, 0x11, 0x22}, {"Root"}},                   // 4 selects nothing
        {301, {0x38, 0x11, 0x22}, {"Root", "Other"}},          // SG_MUL_VAL_ 8-9 over m9
        {301, {0x33, 0x11, 0x22}, {"Root", "Mid"}},            // Mid 3 is not 2
        {302, {1, 1}, {"Kept"}},                               // Lost has no multiplexor
    };
    for (const Case& c : cases) {
        const TDbFrameMatch* m = set.decode(c.id, false, c.payload.data(), c.payload.size(), out);
        ASSERT_TRUE(m);
        std::vector<std::string_view> present, expected(c.present.begin(), c.present.end());
        for (size_t i = 0; i < m->decoder.signalCount(); ++i)
            if (out[i].present)
                present.push_back(out[i].signal->name);
        EXPECT_EQ(present, expected) << c.id << " " << int(c.payload[0]);
    }
    // Decodes the second case again because out now holds the last one. Its byte 1 is 0xFF, read
    // as a signed -1, and its byte 7 is 9.
    const TDbFrameMatch* simple = set.decode(300, false, cases[1].payload.data(), 8, out);
    ASSERT_TRUE(simple);
    EXPECT_EQ(out[3].raw, -1);
    EXPECT_EQ(out[1].raw, 9);
}

TEST(Pitfalls, FloatAndDoubleSignalsWhereverTheirTypeStands)
{
    const TDbReadResult r = readFixture("valuetypes.dbc");
    ASSERT_TRUE(r.database);
    expectProblems(r, {"a float needs 32"});
    EXPECT_EQ(r.problems[0].line, 11);
    const TSignalDatabase& db = *r.database;
    EXPECT_EQ(signal(db, "Floats", "Single").valueType, TDbValueType::Float);
    EXPECT_EQ(signal(db, "Floats", "Wide").valueType, TDbValueType::Double);
    // The refused float type leaves the signal as an integer; the signal itself is not dropped.
    EXPECT_EQ(signal(db, "Floats", "Short").valueType, TDbValueType::Integer);

    uint8_t payload[16] = {};
    const float f = 2.5f;
    // memcpy copies the host's byte order, which is the Intel order this signal expects on a
    // little-endian machine.
    std::memcpy(payload, &f, 4);
    const double d = -1e300;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    // Highest byte first: i = 0 shifts by 56 and fills byte 4, i = 7 shifts by 0 and fills byte
    // 11. Shifts give this order on any host.
    for (int i = 0; i < 8; ++i)   // Motorola from byte 4
        payload[4 + i] = uint8_t(bits >> (56 - 8 * i));
    TDatabaseSet set;
    set.add(r.database);
    TDecodedSignal out[3];
    ASSERT_TRUE(set.decode(400, false, payload, 16, out));
    EXPECT_EQ(out[0].value, 2.5 * 2 + 1);   // factor and offset still apply
    // Far beyond the range of a float, so the value survives only if all 64 bits are read as a
    // double.
    EXPECT_EQ(out[1].value, -1e300);
}

TEST(Pitfalls, ValueDescriptions)
{
    const TDbReadResult r = readFixture("valuedescriptions.dbc");
    ASSERT_TRUE(r.database);
    expectProblems(r, {"no value table NoSuchTable"});
    const TSignalDatabase& db = *r.database;
    const TDbSignal& gear = signal(db, "Values", "Gear");
    EXPECT_EQ(gear.valueDescriptions.size(), 3u);
    EXPECT_EQ(gear.valueLabel(-1), "Reverse");   // the last of a repeated raw value
    EXPECT_EQ(gear.valueLabel(-2), "Park");
    const TDbSignal& huge = signal(db, "Values", "Huge");
    // 2^56 - 1 has more digits than a double can hold; parsed as one it would round to 2^56 and
    // the label would be lost.
    EXPECT_EQ(huge.valueLabel(72057594037927935), "All ones");
    EXPECT_EQ(huge.valueLabel(4294967296), "Above 32 bits");
    EXPECT_EQ(huge.valueLabel(0), "");
    EXPECT_EQ(signal(db, "Values", "FromTable").valueLabel(1), "Drive");
    EXPECT_EQ(signal(db, "Values", "Full").valueLabel(-1), "Max");   // 2^64-1 as its bit pattern

    TDatabaseSet set;
    set.add(r.database);
    TDecodedSignal out[5];
    // As a signed byte 0xFE is -2, the raw value of Park, and the seven 0xFF bytes after it hold
    // 2^56 - 1.
    const uint8_t payload[8] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    set.decode(500, false, payload, 8, out);
    EXPECT_EQ(out[0].label(), "Park");
    EXPECT_EQ(out[1].label(), "All ones");
    EXPECT_EQ(out[4].label(), "");
}

TEST(Pitfalls, AttributesThatChangeMeaning)
{
    const TDbReadResult r = readFixture("attributes.dbc");
    ASSERT_TRUE(r.database);
    // The four faulty statements are reported, yet the other assignments in the file still take
    // effect, as the checks below show.
    expectProblems(r, {"no message with the identifier 99", "no signal Nope", "none of its 2 enum values",
                       "defined for messages"});
    const TSignalDatabase& db = *r.database;
    // The bus type alone does not make a frame FD: Classic stays a classic frame on this bus.
    EXPECT_EQ(db.busType, "CAN FD");
    const TDbMessage& classic = *db.findMessage("Classic");
    EXPECT_FALSE(classic.fd);   // VFrameFormat's default says StandardCAN
    EXPECT_FALSE(classic.cycleTime);   // assigned 0: no cycle
    EXPECT_EQ(classic.signals[0].initialValue, 2.5);
    const TDbMessage& byText = *db.findMessage("FdByText");
    EXPECT_TRUE(byText.fd);
    EXPECT_FALSE(byText.bitRateSwitch);   // assigned 0 by index
    // cycleTime is optional, and an empty optional equals no number, so this also proves that a
    // value is there.
    EXPECT_EQ(byText.cycleTime, 100.0);   // the default
    EXPECT_EQ(byText.signals[0].initialValue, 7.5);
    const TDbMessage& byIndex = *db.findMessage("FdByIndex");
    EXPECT_TRUE(byIndex.fd);
    EXPECT_TRUE(byIndex.extended);
    EXPECT_TRUE(byIndex.bitRateSwitch);   // the default "1"
    EXPECT_TRUE(db.findMessage("Fd20")->fd);
    EXPECT_EQ(db.findMessage("Cycled")->cycleTime, 20.0);
}

TEST(Pitfalls, J1939ByProtocolType)
{
    const TDbReadResult r = readFixture("j1939.dbc");
    ASSERT_TRUE(r.database);
    expectProblems(r, {});
    const TSignalDatabase& db = *r.database;
    EXPECT_EQ(db.protocolType, "J1939");
    EXPECT_TRUE(db.findMessage("EEC1")->j1939);
    EXPECT_TRUE(db.findMessage("Request")->j1939);
    EXPECT_FALSE(db.findMessage("NotJ1939")->j1939);   // VFrameFormat ExtendedCAN by index
    TDatabaseSet set;
    set.add(r.database);
    struct Case {
        uint32_t id;
        const char* message;
    };
    // Priority and source address do not count for a J1939 message, so 0x18F00400 finds the one
    // stored as 0x0CF004FE. In 0x18EA55FE the byte 0xEA is below 0xF0, which makes the next byte a
    // destination address that is left out as well. NotJ1939 needs its exact identifier:
    // 0x18000200 differs from 0x200 in the priority bits alone and finds nothing.
    for (const Case& c : {Case{0x0CF004FE, "EEC1"}, Case{0x18F00400, "EEC1"}, Case{0x18EA00FE, "Request"},
                          Case{0x18EA55FE, "Request"}, Case{0x00000200, "NotJ1939"}, Case{0x18000200, nullptr}}) {
        const TDbFrameMatch* m = set.find(c.id, true);
        if (c.message) {
            ASSERT_TRUE(m) << std::hex << c.id;
            EXPECT_EQ(m->message->name, c.message);
        } else {
            EXPECT_FALSE(m) << std::hex << c.id;
        }
    }
    TDecodedSignal out[1];
    const uint8_t payload[8] = {0, 0, 0, 0x40, 0x1F};
    // Source address 0x17 stands in neither the file's identifier nor the cases above. Bytes 3 and
    // 4, low byte first, are 0x1F40 = 8000, which at 0.125 a step is 1000.
    ASSERT_TRUE(set.decode(0x18F00417, true, payload, 8, out));
    EXPECT_DOUBLE_EQ(out[0].value, 1000.0);
}

TEST(Pitfalls, StringsNumbersAndLongReceiverLists)
{
    const TDbReadResult r = readFixture("strings.dbc");
    ASSERT_TRUE(r.database);
    expectProblems(r, {});
    const TSignalDatabase& db = *r.database;
    EXPECT_EQ(db.version, "with \"quotes\"");
    const TDbSignal& path = signal(db, "Texts", "Path");
    EXPECT_EQ(path.factor, 1e-05);
    EXPECT_EQ(path.offset, -0.5);
    EXPECT_EQ(path.minimum, -1.0);
    EXPECT_EQ(path.maximum, 100.0);
    ASSERT_EQ(path.receivers.size(), 4u);
    EXPECT_EQ(path.receivers[3], "D");
    EXPECT_EQ(path.comment, "C:\\");
    const TDbSignal& quoted = signal(db, "Texts", "Quoted");
    EXPECT_EQ(quoted.unit, "say \"hi\"");
    EXPECT_EQ(quoted.receivers.size(), 2u);
    // Line breaks inside a quoted text belong to it and come out as plain newlines.
    EXPECT_EQ(quoted.comment, "line one\nline two \"quoted\"\nline three");
    EXPECT_EQ(db.findMessage("Texts")->comment, "back\\slash");
}

TEST(Pitfalls, DirtyFile)
{
    const TDbReadResult r = readFixture("dirty_cp1252_crlf.dbc");
    ASSERT_TRUE(r.database);
    EXPECT_TRUE(r.windows1252);
    expectProblems(r, {"differ only in case", "no node Nobody"});
    EXPECT_EQ(r.problems[0].line, 16);
    EXPECT_EQ(r.problems[1].line, 22);
    EXPECT_EQ(r.problems[1].column, 27);
    const TSignalDatabase& db = *r.database;
    ASSERT_EQ(db.nodes.size(), 2u);
    EXPECT_EQ(db.nodes[1].name, "Dash");
    const TDbSignal& oil = signal(db, "Temps", "Oil");
    // Texts come out as UTF-8, whatever the file used. The literal is split because C is a hex
    // digit and would be taken into the escape before it.
    EXPECT_EQ(oil.unit, "\xC2\xB0" "C");
    // The euro sign tells Windows-1252 from Latin-1: byte 0x80 is the euro in the first and a
    // control character in the second.
    EXPECT_EQ(oil.comment, "\xC3\x96ltemperatur \xE2\x82\xAC");
    // The clash of names is just a warning: both signals are kept, and the lookup tells Oil from
    // oil.
    EXPECT_EQ(signal(db, "Temps", "oil").unit, "\xC2\xB0" "F");
}

TEST(Pitfalls, RareStatementsAreReadPastAndCounted)
{
    const TDbReadResult r = readFixture("skipped.dbc");
    ASSERT_TRUE(r.database);
    // Statements that are read past count as skipped, not as problems.
    expectProblems(r, {});
    EXPECT_EQ(r.database->signalCount(), 1u);
    EXPECT_EQ(r.database->version, "skips");
    // Compared as a whole map, so an extra keyword or a wrong count fails as much as a missing
    // one.
    std::map<std::string, int> skipped(r.skippedStatements.begin(), r.skippedStatements.end());
    const std::map<std::string, int> expected = {
        {"BA_DEF_DEF_REL_", 1}, {"BA_DEF_REL_", 1}, {"BA_REL_", 1},     {"CAT_", 1},
        {"CAT_DEF_", 1},        {"CM_ EV_", 1},     {"ENVVAR_DATA_", 1}, {"EV_", 1},
        {"FILTER", 1},          {"SGTYPE_", 1},     {"SIG_GROUP_", 1},   {"SIG_TYPE_REF_", 1},
        {"VAL_ (environment variable)", 1},
    };
    EXPECT_EQ(skipped, expected);
    // The attribute value given to the environment variable is kept, although the statement that
    // declares the variable is skipped.
    ASSERT_EQ(r.database->attributes.size(), 1u);
    EXPECT_EQ(r.database->attributes[0].object, TDbObjectKind::EnvironmentVariable);
    EXPECT_EQ(r.database->attributes[0].objectName, "Env");
}
