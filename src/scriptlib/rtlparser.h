// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TParser: the tokenizer of Delphi's form text (identifiers, integers with
// $hex, floats with an optional type letter, quoted strings joined with #nn
// character codes, single symbols). Works on text held in memory; the script
// class fills it from a stream.

#include "engine/engine.h"

#include <cstdint>
#include <string>
#include <string_view>

class RtlParser : public engine::HostObject
{
public:
    // Token kinds; any other token is the symbol character itself.
    static constexpr char toEOF = 0;
    static constexpr char toSymbol = 1;
    static constexpr char toString = 2;
    static constexpr char toInteger = 3;
    static constexpr char toFloat = 4;
    static constexpr char toWString = 5;

    // origin: where the text starts in its stream (SourcePos counts from
    // there). Reads the first token, so it throws HostError like NextToken.
    explicit RtlParser(std::string text, int64_t origin = 0);
    ~RtlParser() override;

    // The stream the text came from: freeing the parser leaves the stream at
    // the start of the current token, as Delphi's does.
    void rewindOnFree(engine::ObjectHandle stream) { m_stream = stream; }

    char token() const { return m_token; }
    // The text of the token; for a string, its value (codes above 127 of a
    // wide string in UTF-8).
    std::string tokenString() const;
    char nextToken(); // throws HostError (EParserError) for a broken string
    int sourceLine() const { return m_line; }
    int64_t sourcePos() const { return m_origin + int64_t(m_tokenStart); }
    char floatType() const { return m_floatType; }

    int64_t tokenInt() const;  // throws HostError (EConvertError)
    double tokenFloat() const; // throws HostError (EConvertError)
    // The current symbol extended over ".Name" parts (Form1.Button1).
    std::string tokenComponentIdent();
    bool tokenSymbolIs(std::string_view symbol) const;
    void checkToken(char expected) const;
    void checkTokenSymbol(std::string_view symbol) const;
    // EParserError "<message> on line <n>"
    [[noreturn]] void error(const std::string &message) const;

private:
    char at(size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }
    void skipBlanks();
    void readString();

    std::string m_text;
    int64_t m_origin;
    engine::ObjectHandle m_stream = 0;
    size_t m_pos = 0;        // after the current token
    size_t m_tokenStart = 0; // the current token in m_text
    int m_line = 1;
    char m_token = toEOF;
    char m_floatType = 0;
    std::string m_string; // the value of a string token
};
