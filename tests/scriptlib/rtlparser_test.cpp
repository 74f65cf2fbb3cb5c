// SPDX-License-Identifier: GPL-3.0-or-later
// The form text tokenizer on text in memory: kinds and texts of tokens,
// values, lines and positions, and the errors it reports.
#include "scriptlib/rtlparser.h"

#include "engine/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every token as "<kind>:<text>", kinds by number, symbols as themselves.
std::vector<std::string> tokens(const std::string &text)
{
    // The constructor has already read the first token, so the loop starts from token() and calls
    // nextToken() only to go on. Starting with nextToken() would lose the first token of each
    // text.
    std::vector<std::string> out;
    RtlParser parser(text);
    for (char t = parser.token(); t != RtlParser::toEOF; t = parser.nextToken()) {
        // The cast keeps bytes above 127 out of the numbered kinds. Where char is signed, 0xC3 is
        // -61, which would pass the test for below 6 and be printed as a number instead of as
        // itself.
        const std::string kind = static_cast<unsigned char>(t) < 6 ? std::to_string(int(t)) : std::string(1, t);
        out.push_back(kind + ":" + parser.tokenString());
    }
    return out;
}

// Reads the text to its end and gives "class: message" of the first error, or "" when there is
// none. The parser is built inside the try because the constructor reads the first token and may
// throw already, as for a text that starts with an unclosed string.
std::string errorOf(const std::string &text)
{
    try {
        RtlParser parser(text);
        while (parser.nextToken() != RtlParser::toEOF) {
        }
    } catch (const engine::HostError &e) {
        return e.exceptionClass() + ": " + e.what();
    }
    return {};
}

using Tokens = std::vector<std::string>;

TEST(RtlParser, TokenKindsAndTexts)
{
    struct Case {
        const char *text;
        Tokens expected;
    };
    // Quoted parts and #codes that touch form one string token, while a blank between them starts
    // a new one: '' #65#66 'x' gives three. A code above ASCII makes the token kind 5 with UTF-8
    // text. #55357#56832 is the surrogate pair D83D DE00 and becomes the one character U+1F600;
    // half a pair becomes U+FFFD. A lone "$" or "-" still counts as an integer token, and only its
    // conversion fails.
    const Case cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"object Form1: TForm1", {"1:object", "1:Form1", ":::", "1:TForm1"}},
        {"_a1 b_2", {"1:_a1", "1:b_2"}},
        {"Left = 120", {"1:Left", "=:=", "3:120"}},
        {"-5 $1F $ -", {"3:-5", "3:$1F", "3:$", "3:-"}},
        {"1.5 2e10 3.0E-2 7s 8.25d 9c", {"4:1.5", "4:2e10", "4:3.0E-2", "4:7s", "4:8.25d", "4:9c"}},
        {"(1, 2) [a] <x> {y}", {"(:(", "3:1", ",:,", "3:2", "):)", "[:[", "1:a", "]:]", "<:<", "1:x", ">:>", "{:{",
                                "1:y", "}:}"}},
        {"'ab'#13#10'cd'", {"2:ab\r\ncd"}},
        {"'it''s' ''''", {"2:it's", "2:'"}},
        {"'' #65#66 'x'", {"2:", "2:AB", "2:x"}},
        {"'a' + 'b'", {"2:a", "+:+", "2:b"}},
        {"'caf'#233", {"5:caf\xC3\xA9"}},
        {"#55357#56832'!'", {"5:\xF0\x9F\x98\x80!"}},
        {"#55357'x'", {"5:\xEF\xBF\xBDx"}},
        {"a.b", {"1:a", ".:.", "1:b"}},
        {"x\x00y", {"1:x"}},
        {"\xC3\xA9", {"\xC3:\xC3", "\xA9:\xA9"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST(RtlParser, StringErrorsNameTheLine)
{
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"'open", "EParserError: Invalid string constant on line 1"},
        {"a\n\n'split\nline'", "EParserError: Invalid string constant on line 3"},
        {"'ab'#", "EParserError: Invalid string constant on line 1"},
        {"#1114112", "EParserError: Invalid string constant on line 1"},
        {"#99999999999999999999", "EParserError: Invalid string constant on line 1"},
        {"'ok'#1114111 x", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

TEST(RtlParser, NumberValues)
{
    struct Case {
        const char *text;
        int64_t value;
    };
    // Decimal numbers have the signed 64-bit range. The digits of INT64_MIN without their sign
    // would be one too large, so the sign has to take part in the conversion. Hexadecimal digits
    // fill the 64 bits as a pattern, which makes sixteen F digits -1.
    const Case ints[] = {
        {"0", 0},
        {"-17", -17},
        {"$ff", 255},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"$FFFFFFFFFFFFFFFF", -1},
    };
    for (const Case &c : ints)
        EXPECT_EQ(RtlParser(c.text).tokenInt(), c.value) << c.text;

    EXPECT_DOUBLE_EQ(RtlParser("1.5").tokenFloat(), 1.5);
    EXPECT_DOUBLE_EQ(RtlParser("-2.5e3").tokenFloat(), -2500.0);
    // The type letter is left out of the value, but tokenString() keeps it, as the next checks
    // show; floatType() is 0 for a number without one.
    EXPECT_DOUBLE_EQ(RtlParser("12s").tokenFloat(), 12.0);
    RtlParser typed("0.25d");
    EXPECT_EQ(typed.floatType(), 'd');
    EXPECT_EQ(typed.tokenString(), "0.25d");
    EXPECT_EQ(RtlParser("1.5").floatType(), 0);

    struct Bad {
        const char *text;
        bool asFloat;
        const char *error;
    };
    // The tokenizer takes texts such as "1-2" or "1..2" as one number token, so the message quotes
    // them whole. The mistake shows only when a value is asked for. $10000000000000000 has 17
    // digits and is 2^64, one more than 64 bits can hold.
    const Bad bad[] = {
        {"9223372036854775808", false, "'9223372036854775808' is not a valid integer value"},
        {"$10000000000000000", false, "'$10000000000000000' is not a valid integer value"},
        {"-", false, "'-' is not a valid integer value"},
        {"$", false, "'$' is not a valid integer value"},
        {"1.5", false, "'1.5' is not a valid integer value"},
        {"abc", false, "'abc' is not a valid integer value"},
        {"1-2", true, "'1-2' is not a valid floating point value"},
        {"1..2", true, "'1..2' is not a valid floating point value"},
        {"1e", true, "'1e' is not a valid floating point value"},
        {"-", true, "'-' is not a valid floating point value"},
    };
    for (const Bad &b : bad) {
        // Built outside the try, since reading these tokens must not throw; only the conversion
        // may.
        RtlParser parser(b.text);
        try {
            if (b.asFloat)
                parser.tokenFloat();
            else
                parser.tokenInt();
            // Reached only when the conversion returned a value instead of throwing.
            ADD_FAILURE() << b.text << " converted";
        } catch (const engine::HostError &e) {
            EXPECT_EQ(e.exceptionClass(), "EConvertError");
            EXPECT_EQ(std::string(e.what()), b.error);
        }
    }
}

TEST(RtlParser, LinesAndPositions)
{
    RtlParser parser("object A\r\n  Left = 1\n\n  Name = 'x'\nend", 100);
    std::vector<std::string> seen;
    for (char t = parser.token(); t != RtlParser::toEOF; t = parser.nextToken())
        seen.push_back(parser.tokenString() + "@" + std::to_string(parser.sourceLine()) + ":"
                       + std::to_string(parser.sourcePos()));
    EXPECT_EQ(seen, (std::vector<std::string>{"object@1:100", "A@1:107", "Left@2:112", "=@2:117", "1@2:119",
                                              "Name@4:124", "=@4:129", "x@4:131", "end@5:135"}));
    // At the end the position is just past the last character: 100 plus the 38 characters of the
    // text.
    EXPECT_EQ(parser.sourcePos(), 138);
    EXPECT_EQ(parser.nextToken(), RtlParser::toEOF); // stays at the end
    EXPECT_EQ(parser.tokenString(), "");
}

TEST(RtlParser, ComponentIdentsAndChecks)
{
    // The checks below walk through this text in order, so each depends on the nextToken() calls
    // before it.
    RtlParser parser("Form1.Panel_2.Button x y. z.1 'text' 5");
    auto errorText = [&](auto action) -> std::string {
        try {
            action();
        } catch (const engine::HostError &e) {
            return e.exceptionClass() + ": " + e.what();
        }
        return {};
    };
    // The dotted parts are joined into the current token, so tokenString() gives the whole path
    // afterwards and nextToken() goes on behind it.
    EXPECT_EQ(parser.tokenComponentIdent(), "Form1.Panel_2.Button");
    EXPECT_EQ(parser.tokenString(), "Form1.Panel_2.Button");
    parser.nextToken();
    EXPECT_TRUE(parser.tokenSymbolIs("X"));
    EXPECT_FALSE(parser.tokenSymbolIs("x."));
    EXPECT_EQ(parser.tokenComponentIdent(), "x"); // no dot right after it
    parser.nextToken();
    // The dot follows y directly, so another identifier must come right after it, but a blank
    // does. The failed call leaves the dot to be read as the next token.
    EXPECT_EQ(errorText([&] { parser.tokenComponentIdent(); }), "EParserError: Identifier expected on line 1");
    EXPECT_EQ(parser.nextToken(), '.');
    parser.nextToken();
    // Here the dot after z is followed by a digit, which cannot start an identifier.
    EXPECT_EQ(errorText([&] { parser.tokenComponentIdent(); }), "EParserError: Identifier expected on line 1");
    parser.nextToken();
    EXPECT_EQ(parser.nextToken(), RtlParser::toInteger);
    EXPECT_FALSE(parser.tokenSymbolIs("1"));
    EXPECT_EQ(errorText([&] { parser.tokenComponentIdent(); }), "EParserError: Identifier expected on line 1");
    // A check does not move the parser on, whether it fails or passes: all of these look at the
    // same token 1.
    EXPECT_EQ(errorText([&] { parser.checkToken(RtlParser::toSymbol); }), "EParserError: Identifier expected on line 1");
    EXPECT_EQ(errorText([&] { parser.checkToken(RtlParser::toString); }), "EParserError: String expected on line 1");
    EXPECT_EQ(errorText([&] { parser.checkToken(RtlParser::toFloat); }), "EParserError: Number expected on line 1");
    EXPECT_EQ(errorText([&] { parser.checkToken('='); }), "EParserError: '=' expected on line 1");
    EXPECT_EQ(errorText([&] { parser.checkToken(RtlParser::toInteger); }), "");
    EXPECT_EQ(errorText([&] { parser.checkTokenSymbol("end"); }), "EParserError: end expected on line 1");
    parser.nextToken();
    // Plain and wide strings are different kinds to checkToken(), although both are reported as
    // "String expected".
    EXPECT_EQ(errorText([&] { parser.checkToken(RtlParser::toWString); }), "EParserError: String expected on line 1");
    EXPECT_FALSE(parser.tokenSymbolIs("text")); // a string, not a symbol
}

} // namespace
