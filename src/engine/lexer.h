// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lexer: turns script text into tokens with 1-based row and column.

#include "engine/engine.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Tok {
    End, Ident, IntLit, RealLit, StrLit,
    // symbols
    Plus, Minus, Star, Slash, Eq, Ne, Lt, Le, Gt, Ge, Assign, LParen, RParen, LBracket, RBracket,
    Comma, Semi, Colon, Dot, DotDot, Caret, At,
    // keywords
    KwAnd, KwArray, KwBegin, KwCase, KwConst, KwDiv, KwDo, KwDownto, KwElse, KwEnd, KwExcept,
    KwFinally, KwFor, KwFunction, KwIf, KwIn, KwMod, KwNil, KwNot, KwOf, KwOr, KwProcedure,
    KwProgram, KwRaise, KwRecord, KwRepeat, KwSet, KwShl, KwShr, KwThen, KwTo, KwTry, KwType,
    KwUntil, KwVar, KwWhile, KwWith, KwXor, KwObject, KwOut, KwClass, KwGoto, KwUnit, KwIs, KwAs,
};

struct Token {
    Tok kind = Tok::End;
    int row = 0;
    int col = 0;
    std::string text;   // as written (identifiers, keywords), or the decoded string literal
    std::string lower;  // identifiers folded to lower case
    int64_t ival = 0;
    double rval = 0.0;
};

struct Pos {
    int row = 0;
    int col = 0;
};

// Name of a token kind for messages: "';'", "'end'", "identifier".
std::string tokName(Tok t);
std::string lowerCase(std::string_view s);
// The reserved words of the dialect in lower case, in alphabetical order.
std::vector<std::string> reservedWords();

// Tokenises the whole text. Lexical errors and hints go to messages.
std::vector<Token> tokenize(std::string_view text, std::vector<CompilerMessage>& messages);

// The tokens of a registered declaration, tokenised once per process (every
// compile declares the runtime library and the host routines anew); clean is
// false when the text has lexical errors or hints. The vector lives as long
// as the process.
const std::vector<Token>& declarationTokens(std::string_view text, bool& clean);
// The lower-case name of a routine declaration ("procedure Write(...)" gives
// "write") without tokenising it; empty when the text does not start with
// procedure or function and a plain name.
std::string routineDeclarationName(std::string_view text);

}  // namespace engine
