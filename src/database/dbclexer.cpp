// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/dbclexer.h"

// Cuts DBC text into tokens on demand, with one token of lookahead. Both next and peek draw on
// scan, which skips white space, notes the position and picks the token kind from the first
// character and its neighbours. Token texts are views of the source, except strings with escapes,
// which are assembled in rotating buffers. Position, line number and line start advance together,
// since later tokens take their place in the file from them.
static bool isPunct(char c)
{
    switch (c) {
    case ':': case ';': case '|': case '@': case '(': case ')': case '[': case ']': case ',':
        return true;
    default:
        return false;
    }
}

static bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

static bool isWordChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}

TDbcToken TDbcLexer::next()
{
    if (m_hasPeeked) {
        m_hasPeeked = false;
        return m_peeked;
    }
    return scan();
}

// The reference is to the lookahead itself and changes when a later peek scans again; copy the
// token to keep it.
const TDbcToken& TDbcLexer::peek()
{
    if (!m_hasPeeked) {
        m_peeked = scan();
        m_hasPeeked = true;
    }
    return m_peeked;
}

void TDbcLexer::skipSpace()
{
    const size_t n = m_text.size();
    while (m_pos < n) {
        const char c = m_text[m_pos];
        // A line end counts once in each style: in "\r\n" the '\r' passes as plain space and the
        // '\n' counts, while a lone '\r' counts by itself.
        if (c == '\n' || (c == '\r' && (m_pos + 1 >= n || m_text[m_pos + 1] != '\n'))) {
            ++m_pos;
            ++m_line;
            m_lineStart = m_pos;
            m_newLine = true;
        } else if (isSpace(c)) {
            ++m_pos;
        } else {
            break;
        }
    }
}

TDbcToken TDbcLexer::scan()
{
    skipSpace();
    TDbcToken t;
    t.line = m_line;
    t.offset = m_pos;
    t.lineStart = m_lineStart;
    t.atLineStart = m_newLine;
    // The flag is used up by the first token after a line end. Line ends inside a string don't set
    // it, so a token behind a closing quote is not at a line start.
    m_newLine = false;
    const size_t n = m_text.size();
    if (m_pos >= n) {
        t.kind = TDbcToken::End;
        return t;
    }
    const char c = m_text[m_pos];
    const char prev = m_pos > 0 ? m_text[m_pos - 1] : ' ';
    const char after = m_pos + 1 < n ? m_text[m_pos + 1] : '\0';
    // In "[-40" the '-' follows punctuation and precedes a digit, so it belongs to the number; in
    // "3-5" it follows a digit and becomes punctuation.
    const bool signStartsNumber = (c == '-' || c == '+') && (isSpace(prev) || isPunct(prev))
                                  && (isDigit(after) || after == '.');
    if (c == '"') {
        t.text = scanString(t);
        return t;
    }
    if (isPunct(c) || ((c == '-' || c == '+') && !signStartsNumber)) {
        t.kind = TDbcToken::Punct;
        t.text = m_text.substr(m_pos, 1);
        ++m_pos;
        return t;
    }
    const size_t begin = m_pos;
    if (isDigit(c) || signStartsNumber || (c == '.' && isDigit(after))) {
        t.kind = TDbcToken::Number;
        ++m_pos;
        // The loop takes letters too, so "12abc" is one Number token and its validity is left to
        // the number parsers. A sign is taken only right after an e, as in "1e-05".
        while (m_pos < n) {
            const char d = m_text[m_pos];
            if (isWordChar(d)) {
                ++m_pos;
            } else if ((d == '-' || d == '+') && (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E')) {
                ++m_pos;
            } else {
                break;
            }
        }
    } else {
        // Whatever is left becomes an identifier, unknown bytes included. The first character
        // always passes the loop's test, so scan cannot get stuck. A '-' inside doesn't end it:
        // "a-b" is one token.
        t.kind = TDbcToken::Identifier;
        while (m_pos < n && !isSpace(m_text[m_pos]) && !isPunct(m_text[m_pos]) && m_text[m_pos] != '"')
            ++m_pos;
    }
    t.text = m_text.substr(begin, m_pos - begin);
    return t;
}

std::string_view TDbcLexer::scanString(TDbcToken& token)
{
    const size_t n = m_text.size();
    const size_t begin = ++m_pos;   // past the opening quote
    std::string* scratch = nullptr;
    size_t copiedTo = begin;        // text before this is in scratch already
    token.kind = TDbcToken::String;
    while (m_pos < n) {
        const char c = m_text[m_pos];
        if (c == '"') {
            std::string_view result;
            if (scratch) {
                scratch->append(m_text.substr(copiedTo, m_pos - copiedTo));
                result = *scratch;
            } else {
                result = m_text.substr(begin, m_pos - begin);
            }
            ++m_pos;
            return result;
        }
        // Other backslashes are ordinary characters and stay in the text.
        if (c == '\\' && m_pos + 1 < n && (m_text[m_pos + 1] == '"' || m_text[m_pos + 1] == '\\')) {
            if (m_text[m_pos + 1] == '"') {
                // A backslash that ends the text ("C:\";) is no escape.
                size_t k = m_pos + 2;
                while (k < n && (m_text[k] == ' ' || m_text[k] == '\t'))
                    ++k;
                if (k >= n || m_text[k] == ';') {
                    // The backslash is kept as text and only it is passed, so the quote closes the
                    // string on the next turn.
                    ++m_pos;
                    continue;
                }
            }
            // A buffer is taken at the first escape only. With three in rotation, the text of an
            // escaped string lasts until the third escaped string after it.
            if (!scratch) {
                scratch = &m_scratch[m_nextScratch];
                m_nextScratch = (m_nextScratch + 1) % 3;
                scratch->clear();
            }
            // Copies the run since the last escape, then the escaped character without its
            // backslash: a\"b goes in as a, then a quote, and b follows at the closing quote.
            scratch->append(m_text.substr(copiedTo, m_pos - copiedTo));
            scratch->push_back(m_text[m_pos + 1]);
            m_pos += 2;
            copiedTo = m_pos;
            continue;
        }
        if (c == '\n' || (c == '\r' && (m_pos + 1 >= n || m_text[m_pos + 1] != '\n'))) {
            ++m_line;
            m_lineStart = m_pos + 1;
        }
        ++m_pos;
    }
    // Not closed: the string is cut at the end of its first line, where reading goes on.
    token.kind = TDbcToken::BadString;
    size_t lineEnd = begin;
    while (lineEnd < n && m_text[lineEnd] != '\n' && m_text[lineEnd] != '\r')
        ++lineEnd;
    // Rewinding also takes back the lines counted on the way to the end of the text. Reading
    // resumes at the line end, so the next line's first token is again marked as such.
    m_pos = lineEnd;
    m_line = token.line;
    m_lineStart = token.lineStart;
    return m_text.substr(begin, lineEnd - begin);
}
