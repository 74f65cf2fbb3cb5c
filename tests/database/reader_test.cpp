// SPDX-License-Identifier: GPL-3.0-or-later
#include "dbtestutil.h"
#include "database/dbcreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {


// Checks the DBC reader on a well-formed fixture and on small texts written in the tests. The
// fixture test walks through the database that comes out, statement kind by statement kind, and
// uses findAssignment to get at attribute values. The table of faulty texts then pins down place,
// severity and wording of each problem, and how much still loads around it. The remaining tests
// cover input that is no DBC file at all, where no database comes back, and the handling of
// encodings, line ends and escaped quotes.
const TDbAttributeAssignment* findAssignment(const TSignalDatabase& db, std::string_view name, TDbObjectKind kind,
                                             std::string_view objectName = {})
{
    // Assignments refer to their definition by index, so the name is resolved once and the loop
    // compares numbers.
    const int def = db.findAttributeDefinition(name);
    for (const TDbAttributeAssignment& a : db.attributes)
        if (a.definition == def && a.object == kind && (objectName.empty() || a.objectName == objectName))
            return &a;
    return nullptr;
}

} // namespace

TEST(Reader, CommonStatements)
{
    const TDbReadResult r = readDbcFile(TEST_DATA_DIR "/common.dbc");
    ASSERT_TRUE(r.database) << problemsText(r);
    EXPECT_TRUE(r.problems.empty()) << problemsText(r);
    const TSignalDatabase& db = *r.database;
    EXPECT_EQ(db.version, "1.2");
    EXPECT_EQ(db.comment, "The network");
    ASSERT_EQ(db.nodes.size(), 3u);
    EXPECT_EQ(db.nodes[0].name, "Engine");
    EXPECT_EQ(db.nodes[0].comment, "Engine control unit");
    ASSERT_EQ(db.valueTables.size(), 1u);
    EXPECT_EQ(db.valueTables[0].values.size(), 2u);
    ASSERT_EQ(db.messages.size(), 3u);

    const TDbMessage& engine = db.messages[0];
    EXPECT_EQ(engine.id, 256u);
    EXPECT_FALSE(engine.extended);
    EXPECT_EQ(engine.name, "EngineData");
    EXPECT_EQ(engine.length, 8);
    EXPECT_EQ(std::vector<std::string_view>(engine.transmitters.begin(), engine.transmitters.end()),
              (std::vector<std::string_view>{"Engine", "Gateway", "Dash"}));
    EXPECT_EQ(engine.comment, "Engine values\non two lines");
    // Checked before it is dereferenced: cycleTime is optional, and reading an empty one is
    // undefined.
    ASSERT_TRUE(engine.cycleTime);
    EXPECT_EQ(*engine.cycleTime, 10.0);
    ASSERT_EQ(engine.signals.size(), 4u);

    const TDbSignal& speed = engine.signals[0];
    EXPECT_EQ(speed.name, "EngineSpeed");
    EXPECT_EQ(speed.startBit, 0);
    EXPECT_EQ(speed.length, 16);
    EXPECT_EQ(speed.byteOrder, TDbByteOrder::Intel);
    EXPECT_FALSE(speed.isSigned);
    EXPECT_EQ(speed.factor, 0.25);
    // The top of the 16-bit raw range: 65535 times 0.25.
    EXPECT_EQ(speed.maximum, 16383.75);
    EXPECT_EQ(speed.unit, "rpm");
    ASSERT_EQ(speed.receivers.size(), 2u);
    EXPECT_EQ(speed.receivers[1], "Dash");
    EXPECT_EQ(speed.comment, "Crankshaft speed");
    EXPECT_EQ(speed.initialValue, 800.0);

    const TDbSignal& temp = engine.signals[1];
    EXPECT_TRUE(temp.isSigned);
    EXPECT_EQ(temp.offset, -40);
    EXPECT_EQ(temp.minimum, -40);
    EXPECT_EQ(temp.initialValue, 0.0);   // the default
    EXPECT_EQ(temp.valueLabel(-40), "Cold");
    EXPECT_EQ(temp.valueLabel(-41), "Hot");   // 215 is the bit pattern of -41 in 8 signed bits

    const TDbSignal& pressure = engine.signals[2];
    EXPECT_EQ(pressure.byteOrder, TDbByteOrder::Motorola);
    // For a Motorola signal this is the most significant bit, here the top bit of byte 3 (3 * 8 +
    // 7), while the start of an Intel signal such as EngineSpeed is its least significant bit.
    EXPECT_EQ(pressure.startBit, 31);
    EXPECT_TRUE(pressure.receivers.empty());
    EXPECT_EQ(engine.signals[3].valueType, TDbValueType::Float);

    const TDbMessage& eec1 = db.messages[1];
    EXPECT_TRUE(eec1.extended);
    // The flag in bit 31 is taken out of the identifier and kept in extended.
    EXPECT_EQ(eec1.id, 0x0CF004FEu);
    EXPECT_FALSE(eec1.cycleTime);

    const TDbMessage& muxed = db.messages[2];
    EXPECT_EQ(muxed.signals[0].muxRole, TDbMuxRole::Multiplexor);
    EXPECT_EQ(muxed.signals[1].muxRole, TDbMuxRole::Multiplexed);
    EXPECT_EQ(muxed.signals[2].muxValue, 1u);
    // The position of the selector within the signals of the same message.
    EXPECT_EQ(muxed.signals[2].multiplexor, 0);
    EXPECT_EQ(muxed.signals[0].valueLabel(1), "On");

    EXPECT_EQ(db.busType, "CAN");
    const TDbAttributeAssignment* dash = findAssignment(db, "NodeLayer", TDbObjectKind::Node, "Dash");
    ASSERT_TRUE(dash);
    // Both ways of writing an enum value end up as the same index, so users of the database need
    // not care which one the file had.
    EXPECT_EQ(std::get<int64_t>(dash->value), 1);   // enum by text
    const TDbAttributeAssignment* engineLayer = findAssignment(db, "NodeLayer", TDbObjectKind::Node, "Engine");
    ASSERT_TRUE(engineLayer);
    EXPECT_EQ(std::get<int64_t>(engineLayer->value), 1);   // enum by index
}

// Each broken or doubtful statement is one problem at its place; the rest of the file loads.
TEST(Reader, ProblemsNameTheirPlace)
{
    struct Case {
        const char* name;
        const char* text;
        // Both count from 1. Column 0 in a case means that the column is not checked.
        int line, column;
        TDbSeverity severity;
        // A part of the message is enough, so the wording around it may change.
        const char* words;   // in the message
        // Tells statements that are dropped from those that are kept with a warning: the signal of
        // length zero is gone, the one that overruns its message stays.
        size_t messages, signals;   // what still loads
    };
    // In the broken signal, column 12 is the x that stands where the length belongs, and signals A
    // and C survive. The overrun starts at bit 8 and ends at bit 23, so it reaches into a third
    // byte of a 2-byte message. In the text with umlauts the x is character 14 but byte 16. A
    // missing semicolon is noticed at the next statement and reported there. The unclosed string
    // does not swallow the message after it.
    const Case cases[] = {
        {"broken signal", "BO_ 1 M: 8 X\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ B : 8|x@1+ (1,0) [0|0] \"\" X\n"
                          " SG_ C : 16|8@1+ (1,0) [0|0] \"\" X\n",
         3, 12, TDbSeverity::Error, "signal length", 1, 2},
        {"bad byte order", "BO_ 1 M: 8 X\n SG_ A : 0|8@2+ (1,0) [0|0] \"\" X\n", 2, 14, TDbSeverity::Error, "byte order", 1, 0},
        {"length zero", "BO_ 1 M: 8 X\n SG_ A : 0|0@1+ (1,0) [0|0] \"\" X\n", 2, 10, TDbSeverity::Error, "1 to 64", 1, 0},
        {"broken message", "BO_ x M: 8 X\n SG_ A : 0|8@1+ (1,0) [0|0] \"\" X\nBO_ 2 N: 8 X\n", 1, 5, TDbSeverity::Error,
         "(1 signal of it skipped)", 1, 0},
        {"unknown statement", "FOO_ bar;\nBO_ 2 N: 8 X\n", 1, 1, TDbSeverity::Error, "keyword", 1, 0},
        {"id above 7FF without bit 31", "BO_ 4096 M: 8 X\n", 1, 5, TDbSeverity::Warning, "29-bit", 1, 0},
        {"overrun", "BO_ 1 M: 2 X\n SG_ A : 8|16@1+ (1,0) [0|0] \"\" X\n", 2, 6, TDbSeverity::Warning, "needs 3 bytes", 1, 1},
        {"duplicate id", "BO_ 1 M: 8 X\nBO_ 1 N: 8 X\n", 2, 5, TDbSeverity::Warning, "line 1", 2, 0},
        {"value description for a missing signal", "BO_ 1 M: 8 X\nVAL_ 1 Nope 0 \"a\";\n", 2, 6, TDbSeverity::Warning,
         "no signal Nope", 1, 0},
        {"comment for a missing message", "BO_ 1 M: 8 X\nCM_ BO_ 7 \"x\";\n", 2, 9, TDbSeverity::Warning,
         "no message", 1, 0},
        {"attribute never defined", "BO_ 1 M: 8 X\nBA_ \"Nope\" BO_ 1 3;\n", 2, 5, TDbSeverity::Warning,
         "not defined", 1, 0},
        {"missing multiplexor", "BO_ 1 M: 8 X\n SG_ A m1 : 0|8@1+ (1,0) [0|0] \"\" X\n", 1, 0, TDbSeverity::Warning,
         "no multiplexor", 1, 1},
        {"unclosed string", "BO_ 1 M: 8 X\nCM_ BO_ 1 \"open\nBO_ 2 N: 8 X\n", 2, 11, TDbSeverity::Error, "not closed", 2, 0},
        {"missing semicolon", "BO_ 1 M: 8 X\nCM_ BO_ 1 \"c\"\nBO_ 2 N: 8 X\n", 3, 1, TDbSeverity::Warning, "';'", 2, 0},
        {"FD frame of no FD length", "BO_ 1 M: 10 X\n", 1, 1, TDbSeverity::Warning, "not 10 bytes long", 1, 0},
        {"length above 64", "BO_ 1 M: 65 X\n", 1, 10, TDbSeverity::Warning, "taken as 64", 1, 0},
        {"column in characters", "VERSION \"\xC3\xA4\xC3\xB6\" x\nBO_ 1 M: 8 X\n", 1, 14, TDbSeverity::Error, "keyword", 1, 0},
        {"case clash", "BO_ 1 M: 8 X\n SG_ Speed : 0|8@1+ (1,0) [0|0] \"\" X\n SG_ SPEED : 8|8@1+ (1,0) [0|0] \"\" X\n", 1, 0,
         TDbSeverity::Warning, "differ only in case", 1, 2},
    };
    for (const Case& c : cases) {
        const TDbReadResult r = readDbcText(c.text, "t.dbc");
        ASSERT_TRUE(r.database) << c.name;
        // Exactly one: a fault must not set off further problems in the lines after it, such as
        // one for each signal under a broken message.
        ASSERT_EQ(r.problems.size(), 1u) << c.name << "\n" << problemsText(r);
        const TDbProblem& p = r.problems[0];
        EXPECT_EQ(p.file, "t.dbc") << c.name;
        EXPECT_EQ(p.line, c.line) << c.name << ": " << p.toString();
        if (c.column)
            EXPECT_EQ(p.column, c.column) << c.name << ": " << p.toString();
        EXPECT_EQ(p.severity, c.severity) << c.name;
        EXPECT_NE(p.message.find(c.words), std::string::npos) << c.name << ": " << p.message;
        EXPECT_EQ(r.database->messages.size(), c.messages) << c.name;
        EXPECT_EQ(r.database->signalCount(), c.signals) << c.name;
    }
}

TEST(Reader, NotADbcFile)
{
    const char* const texts[] = {"", "hello world\nthis is text\n", "\x89PNG\r\n\x1a\n\0\0\0", "<?xml version=\"1.0\"?>\n<a/>\n"};
    for (const char* text : texts) {
        // The PNG text holds null bytes, where strlen would stop. Its length is given by hand: 8
        // bytes of signature and 3 nulls.
        const TDbReadResult r = readDbcText(std::string_view(text, text[0] == '\x89' ? 11 : std::strlen(text)), "x.txt");
        EXPECT_FALSE(r.database) << text;
        // Empty input has to say why there is no database too; this also makes sure that back()
        // has something to return.
        ASSERT_FALSE(r.problems.empty());
        EXPECT_NE(r.problems.back().message.find("not a DBC file"), std::string::npos) << r.problems.back().message;
    }
    const TDbReadResult missing = readDbcFile(TEST_DATA_DIR "/does-not-exist.dbc");
    EXPECT_FALSE(missing.database);
    // A file that cannot be opened is reported as a problem in the result, in the same way as bad
    // content.
    EXPECT_EQ(missing.errorCount(), 1);
}

TEST(Reader, EncodingsAndLineEnds)
{
    const std::string lf = "VERSION \"\"\nBU_: A\nBO_ 1 M: 8 A\n SG_ T : 0|8@1+ (1,0) [0|0] \"\xC2\xB0" "C\" A\n"
                           "CM_ SG_ 1 T \"x\";\n";
    std::string cp1252 = lf;
    // A lone 0xB0 is not valid UTF-8, since it can only continue a character. That is what sets
    // this variant apart from the others.
    cp1252.replace(cp1252.find("\xC2\xB0"), 2, "\xB0");
    auto crlf = [](std::string s, const char* end) {
        std::string out;
        for (char c : s)
            if (c == '\n')
                out += end;
            else
                out += c;
        return out;
    };
    // In order: plain, with a byte order mark, with CRLF, with a lone CR, in Windows-1252, and in
    // Windows-1252 with CRLF and blanks after the last statement. All of them must give the same
    // database without a problem.
    const std::string variants[] = {lf, "\xEF\xBB\xBF" + lf, crlf(lf, "\r\n"), crlf(lf, "\r"), cp1252, crlf(cp1252, "\r\n") + "  \t\n"};
    for (const std::string& text : variants) {
        const TDbReadResult r = readDbcText(text, "e.dbc");
        ASSERT_TRUE(r.database);
        EXPECT_TRUE(r.problems.empty()) << problemsText(r);
        ASSERT_EQ(r.database->signalCount(), 1u);
        // The same UTF-8 bytes are expected from the Windows-1252 variants, so their degree sign
        // has to be converted.
        EXPECT_EQ(r.database->messages[0].signals[0].unit, "\xC2\xB0" "C");
        EXPECT_EQ(r.database->messages[0].signals[0].comment, "x");
    }
    EXPECT_TRUE(readDbcText(cp1252, "e.dbc").windows1252);
    // lines are counted the same whatever the line ends
    for (const char* end : {"\n", "\r\n", "\r"}) {
        const TDbReadResult r = readDbcText(crlf("BU_: A\n\nBO_ 1 M: 8 A\nBO_ 1 N: 8 A\n", end), "e.dbc");
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0].line, 4);
    }
}

TEST(Reader, EscapedTextsSurviveTheTextsAfterThem)
{
    // A text with escapes cannot be a plain slice of the input, because its backslashes have to
    // go, so it needs storage of its own. Several in one statement and one more after it make that
    // storage grow while earlier texts are in use.
    const TDbReadResult r = readDbcText("BU_: A\nBA_DEF_ BU_ \"A\\\"B\" ENUM \"x\\\"1\",\"x\\\"2\",\"x\\\"3\",\"x\\\"4\";\n"
                                        "CM_ BU_ A \"c\\\"d\";\n",
                                        "e.dbc");
    ASSERT_TRUE(r.database);
    EXPECT_TRUE(r.problems.empty()) << problemsText(r);
    ASSERT_EQ(r.database->attributeDefinitions.size(), 1u);
    const TDbAttributeDefinition& def = r.database->attributeDefinitions[0];
    EXPECT_EQ(def.name, "A\"B");
    ASSERT_EQ(def.enumValues.size(), 4u);
    // The first and the last value are checked: the first would be damaged if storing the later
    // ones moved or overwrote it.
    EXPECT_EQ(def.enumValues[0], "x\"1");
    EXPECT_EQ(def.enumValues[3], "x\"4");
    EXPECT_EQ(r.database->nodes[0].comment, "c\"d");
}
