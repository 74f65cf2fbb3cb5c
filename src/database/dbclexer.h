// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Splits DBC text into tokens: identifiers, numbers, strings and punctuation.
//
//   TDbcLexer lexer(text);
//   for (TDbcToken t = lexer.next(); t.kind != TDbcToken::End; t = lexer.next()) ...
//
// A '-' or '+' starts a number only after a space or punctuation, so "3-5" is three tokens and
// "[-40|215]" reads -40. Strings take \" as a quote unless it ends the statement ("C:\";), and
// \\ as a backslash; they may span lines.

#include <cstddef>
#include <string>
#include <string_view>

struct TDbcToken {
    enum Kind { End, Identifier, Number, String, Punct, BadString };
    Kind kind = End;
    std::string_view text;   // a string's content without quotes, escapes resolved
    int line = 0;            // 1-based
    size_t offset = 0;       // in the text, of the token's first character
    size_t lineStart = 0;    // offset of the first character of its line
    bool atLineStart = false;   // the first token of its line

    bool is(char c) const { return kind == Punct && text.size() == 1 && text[0] == c; }
    bool isWord(std::string_view w) const { return kind == Identifier && text == w; }
};

class TDbcLexer {
public:
    explicit TDbcLexer(std::string_view text) : m_text(text) {}

    TDbcToken next();
    const TDbcToken& peek();   // the token next() will return
    std::string_view source() const { return m_text; }

private:
    TDbcToken scan();
    void skipSpace();
    std::string_view scanString(TDbcToken& token);

    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
    size_t m_lineStart = 0;
    bool m_newLine = true;
    TDbcToken m_peeked;
    bool m_hasPeeked = false;
    std::string m_scratch[3];   // unescaped strings: the current token, the peeked one and one back
    int m_nextScratch = 0;
};
