// SPDX-License-Identifier: GPL-3.0-or-later
// TParser: tokens of form text.

#include "scriptlib/rtlparser.h"

#include "scriptlib/rtlcomponents.h"
#include "scriptlib/rtlobjects.h"

#include <charconv>
#include <vector>

namespace {

// Splits text held in memory into tokens, one at a time. nextToken skips blanks, notes where the
// token starts and picks its kind from the first character, leaving m_pos just after it. Strings
// are decoded at once into m_string; other tokens remain a slice of the text, which tokenString
// cuts out and tokenInt and tokenFloat convert on demand. Reads of the text go through at(), which
// gives a zero character past the end, so the scanning loops need no length checks.
bool isIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isIdentChar(char c)
{
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Each continuation byte holds six bits: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC. The code
// must not exceed 0x10FFFF, which readString checks.
void appendUtf8(std::string &out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// One piece of a string token: quoted text, or one #nn code.
struct StringPart {
    bool isCode = false;
    uint32_t code = 0;
    // Quoted text is a view into m_text, so m_text must not change while parts are in use.
    std::string_view text;
};

} // namespace

RtlParser::RtlParser(std::string text, int64_t origin)
    : m_text(std::move(text))
    , m_origin(origin)
{
    nextToken();
}

RtlParser::~RtlParser()
{
    if (!script() || !m_stream)
        return;
    if (auto *stream = dynamic_cast<RtlStream *>(script()->object(m_stream))) {
        // An exception that left the destructor would end the program.
        try {
            stream->seek(sourcePos(), RtlStream::FromBeginning);
        } catch (...) {
            // a stream that cannot seek back keeps its position
        }
    }
}

void RtlParser::skipBlanks()
{
    for (;;) {
        const char c = at(m_pos);
        // The cast keeps bytes above 127 from counting as blanks where char is signed.
        if (c == '\0' || static_cast<unsigned char>(c) > ' ')
            return;
        if (c == '\n')
            ++m_line;
        ++m_pos;
    }
}

char RtlParser::nextToken()
{
    skipBlanks();
    m_tokenStart = m_pos;
    // A letter left from the last token would make tokenFloat cut a digit off this one.
    m_floatType = 0;
    const char c = at(m_pos);
    if (isIdentStart(c)) {
        while (isIdentChar(at(++m_pos))) {
        }
        m_token = toSymbol;
    } else if (c == '#' || c == '\'') {
        readString();
    } else if (c == '$') {
        while (isHexDigit(at(++m_pos))) {
        }
        m_token = toInteger;
    } else if (c == '-' || isDigit(c)) {
        while (isDigit(at(++m_pos))) {
        }
        m_token = toInteger;
        // Any of these characters after the digits makes a float, so 12 is an integer and 1.5e-3 a
        // float. The order is not checked here: 1-2 is one token, which tokenFloat refuses.
        for (char n = at(m_pos); isDigit(n) || n == '.' || n == 'e' || n == 'E' || n == '+' || n == '-';
             n = at(++m_pos))
            m_token = toFloat;
        const char suffix = at(m_pos);
        // The letter alone is enough, so 12s is a float although it has no point.
        if (suffix == 'c' || suffix == 'C' || suffix == 'd' || suffix == 'D' || suffix == 's' || suffix == 'S') {
            m_token = toFloat;
            m_floatType = suffix;
            ++m_pos;
        }
    } else {
        m_token = c;
        // At the end m_pos stays put, so further calls return toEOF again.
        if (c != toEOF)
            ++m_pos;
    }
    return m_token;
}

void RtlParser::readString()
{
    // Parts are gathered first and joined later, since a surrogate code can only be decoded
    // together with the part after it.
    std::vector<StringPart> parts;
    bool wide = false;
    for (;;) {
        const char c = at(m_pos);
        if (c == '#') {
            ++m_pos;
            if (!isDigit(at(m_pos)))
                error("Invalid string constant");
            uint32_t code = 0;
            for (; isDigit(at(m_pos)); ++m_pos) {
                code = code * 10 + uint32_t(at(m_pos) - '0');
                // Tested at each digit, so the next multiplication by ten cannot overflow 32 bits.
                if (code > 0x10FFFF)
                    error("Invalid string constant");
            }
            wide = wide || code > 127;
            parts.push_back({true, code, {}});
        } else if (c == '\'') {
            // text between quotes, a doubled quote standing for one
            for (;;) {
                // Steps over the opening quote or, in later rounds, the second of a doubled one:
                // 'it''s' gives the parts it, ' and s.
                const size_t start = ++m_pos;
                while (at(m_pos) != '\'' && at(m_pos) != '\0' && at(m_pos) != '\n' && at(m_pos) != '\r')
                    ++m_pos;
                // A line end or the end of the text came before the closing quote.
                if (at(m_pos) != '\'')
                    error("Invalid string constant");
                parts.push_back({false, 0, std::string_view(m_text).substr(start, m_pos - start)});
                if (at(m_pos + 1) != '\'')
                    break;
                parts.push_back({false, 0, "'"});
                ++m_pos;
            }
            // What follows directly still belongs to the token: 'a'#10'b' is one string of three
            // characters.
            ++m_pos;
        } else {
            break;
        }
    }
    m_string.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        const StringPart &part = parts[i];
        if (!part.isCode) {
            m_string += part.text;
        } else if (!wide) {
            m_string += char(part.code);
        } else if (part.code >= 0xD800 && part.code < 0xDC00 && i + 1 < parts.size() && parts[i + 1].isCode
                   && parts[i + 1].code >= 0xDC00 && parts[i + 1].code < 0xE000) {
            // a UTF-16 surrogate pair, as form files write characters above $FFFF
            appendUtf8(m_string, 0x10000 + ((part.code - 0xD800) << 10) + (parts[i + 1].code - 0xDC00));
            // The second half is used up. For #55357#56832 (D83D, DE00) the sum is 0x10000 +
            // 0xF400 + 0x200 = 0x1F600.
            ++i;
        } else if (part.code >= 0xD800 && part.code < 0xE000) {
            // Half a pair has no UTF-8 form of its own, so the replacement character is written.
            appendUtf8(m_string, 0xFFFD);
        } else {
            appendUtf8(m_string, part.code);
        }
    }
    m_token = wide ? toWString : toString;
}

std::string RtlParser::tokenString() const
{
    if (m_token == toString || m_token == toWString)
        return m_string;
    return m_text.substr(m_tokenStart, m_pos - m_tokenStart);
}

int64_t RtlParser::tokenInt() const
{
    const std::string text = tokenString();
    auto invalid = [&]() { return engine::HostError("EConvertError", "'" + text + "' is not a valid integer value"); };
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits[0] == '-';
    // A plus sign can only come from a string token, whose value is converted here too.
    if (negative || (!digits.empty() && digits[0] == '+'))
        digits.remove_prefix(1);
    if (!digits.empty() && digits[0] == '$') {
        // hexadecimal takes the full 64 bits, $FFFFFFFFFFFFFFFF being -1
        digits.remove_prefix(1);
        uint64_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
            throw invalid();
        return negative ? int64_t(0 - value) : int64_t(value);
    }
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // from_chars stops at the first character it cannot use, so a number followed by anything else
    // is refused by the test on end.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw invalid();
    // The negative range reaches one further: 9223372036854775808 is accepted only after a minus
    // sign. Negating in unsigned arithmetic keeps that case from overflowing.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (magnitude > limit)
        throw invalid();
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

double RtlParser::tokenFloat() const
{
    std::string text = tokenString();
    // The token's text includes the type letter, so 1.5s is cut to 1.5.
    if (m_floatType != 0 && !text.empty())
        text.pop_back();
    std::string_view number = text;
    // from_chars accepts a leading minus but not a plus.
    if (!number.empty() && number[0] == '+')
        number.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars also reads words such as inf and nan, which this test refuses.
    const bool letters = number.find_first_not_of("0123456789.eE+-") != std::string_view::npos;
    if (number.empty() || letters || ec != std::errc() || end != number.data() + number.size())
        throw engine::HostError("EConvertError", "'" + text + "' is not a valid floating point value");
    return value;
}

std::string RtlParser::tokenComponentIdent()
{
    checkToken(toSymbol);
    while (at(m_pos) == '.') {
        if (!isIdentStart(at(m_pos + 1)))
            error("Identifier expected");
        // Skips the dot and the letter just checked. Moving m_pos lengthens the slice that
        // tokenString returns, and the next token starts after the whole path.
        m_pos += 2;
        while (isIdentChar(at(m_pos)))
            ++m_pos;
    }
    return tokenString();
}

bool RtlParser::tokenSymbolIs(std::string_view symbol) const
{
    // The kind is tested too, so a quoted string with the same text does not match.
    return m_token == toSymbol && sameText(symbol, tokenString());
}

void RtlParser::checkToken(char expected) const
{
    if (m_token == expected)
        return;
    // error does not return, so no case runs on into the next.
    switch (expected) {
    case toSymbol:
        error("Identifier expected");
    case toString:
    case toWString:
        error("String expected");
    case toInteger:
    case toFloat:
        error("Number expected");
    default:
        error(std::string("'") + expected + "' expected");
    }
}

void RtlParser::checkTokenSymbol(std::string_view symbol) const
{
    if (!tokenSymbolIs(symbol))
        error(std::string(symbol) + " expected");
}

void RtlParser::error(const std::string &message) const
{
    // Only skipBlanks advances m_line and no token crosses a line end, so this is the current
    // token's line.
    throw engine::HostError("EParserError", message + " on line " + std::to_string(m_line));
}
