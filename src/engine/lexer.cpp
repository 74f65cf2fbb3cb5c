// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/lexer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {

// Turns Pascal script text into a flat vector of tokens that ends with an End token, in one
// forward pass over the bytes. Faults become messages with a row and column, and scanning goes on
// after them, so the caller gets a token list for bad text too. The keyword table is built once
// and shared: it separates reserved words from identifiers after case folding, and also serves
// reservedWords and tokName. declarationTokens puts a process-wide cache guarded by a mutex in
// front of tokenize, while routineDeclarationName reads just the head of a declaration and needs
// no tokens.
const std::unordered_map<std::string, Tok>& keywords() {
    static const std::unordered_map<std::string, Tok> map = {
        {"and", Tok::KwAnd}, {"array", Tok::KwArray}, {"begin", Tok::KwBegin}, {"case", Tok::KwCase},
        {"const", Tok::KwConst}, {"div", Tok::KwDiv}, {"do", Tok::KwDo}, {"downto", Tok::KwDownto},
        {"else", Tok::KwElse}, {"end", Tok::KwEnd}, {"except", Tok::KwExcept}, {"finally", Tok::KwFinally},
        {"for", Tok::KwFor}, {"function", Tok::KwFunction}, {"if", Tok::KwIf}, {"in", Tok::KwIn}, {"is", Tok::KwIs}, {"as", Tok::KwAs},
        {"mod", Tok::KwMod}, {"nil", Tok::KwNil}, {"not", Tok::KwNot}, {"of", Tok::KwOf}, {"or", Tok::KwOr},
        {"procedure", Tok::KwProcedure}, {"program", Tok::KwProgram}, {"raise", Tok::KwRaise},
        {"record", Tok::KwRecord}, {"repeat", Tok::KwRepeat}, {"set", Tok::KwSet}, {"shl", Tok::KwShl},
        {"shr", Tok::KwShr}, {"then", Tok::KwThen}, {"to", Tok::KwTo}, {"try", Tok::KwTry},
        {"type", Tok::KwType}, {"until", Tok::KwUntil}, {"var", Tok::KwVar}, {"while", Tok::KwWhile},
        {"with", Tok::KwWith}, {"xor", Tok::KwXor}, {"object", Tok::KwObject}, {"out", Tok::KwOut},
        {"class", Tok::KwClass}, {"goto", Tok::KwGoto}, {"unit", Tok::KwUnit},
    };
    return map;
}

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Folds A to Z only, whatever the locale, so the bytes of UTF-8 characters pass through unchanged
// and the length stays the same.
std::string lowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

std::vector<std::string> reservedWords() {
    std::vector<std::string> words;
    words.reserve(keywords().size());
    for (const auto& entry : keywords()) words.push_back(entry.first);
    // The hash map yields its entries in no fixed order; the sort is what gives callers the
    // alphabetical list.
    std::sort(words.begin(), words.end());
    return words;
}

std::string tokName(Tok t) {
    switch (t) {
    case Tok::End: return "end of file";
    case Tok::Ident: return "identifier";
    case Tok::IntLit: return "integer constant";
    case Tok::RealLit: return "real constant";
    case Tok::StrLit: return "string constant";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    case Tok::Eq: return "'='";
    case Tok::Ne: return "'<>'";
    case Tok::Lt: return "'<'";
    case Tok::Le: return "'<='";
    case Tok::Gt: return "'>'";
    case Tok::Ge: return "'>='";
    case Tok::Assign: return "':='";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBracket: return "'['";
    case Tok::RBracket: return "']'";
    case Tok::Comma: return "','";
    case Tok::Semi: return "';'";
    case Tok::Colon: return "':'";
    case Tok::Dot: return "'.'";
    case Tok::DotDot: return "'..'";
    case Tok::Caret: return "'^'";
    case Tok::At: return "'@'";
    default: break;
    }
    // Keyword kinds have no case above, so the table is searched backwards from kind to spelling:
    // Tok::KwEnd gives "'end'". A kind found in neither place ends as "token".
    for (auto& [k, v] : keywords())
        if (v == t) return "'" + k + "'";
    return "token";
}

// Pascal text: identifiers, numbers, 'strings' with '' and #13 parts joined,
// comments // { } (* *); {$...} directives are skipped with a hint.
std::vector<Token> tokenize(std::string_view src, std::vector<CompilerMessage>& messages) {
    std::vector<Token> out;
    size_t i = 0;
    int row = 1;
    const size_t n = src.size();
    // a UTF-8 byte-order mark is no part of the text
    if (src.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    // Starting the line after the mark makes the first visible character column 1.
    size_t lineStart = i;
    // Columns count characters: UTF-8 continuation bytes add none. Counted
    // onwards from the last position asked, as tokens come in order.
    size_t counted = lineStart;
    int column = 1;
    // Column of byte offset at on the current line, resumed from the last offset asked so that a
    // long line is not recounted for each token. An earlier offset restarts at lineStart. In "é:="
    // the two bytes of é count once, so ':' at offset 2 is column 2.
    auto col = [&](size_t at) {
        if (at < counted) {
            counted = lineStart;
            column = 1;
        }
        for (; counted < at; ++counted)
            if ((uint8_t(src[counted]) & 0xC0) != 0x80) ++column;
        return column;
    };
    // Lines end with CR LF, LF or a lone CR.
    auto lineEnd = [&](size_t at) { return src[at] == '\n' || (src[at] == '\r' && (at + 1 >= n || src[at + 1] != '\n')); };
    // Must be called at the byte that ends the line, before i moves past it. It resets the column
    // counter together with lineStart; otherwise col would go on counting from the previous line.
    auto newline = [&](size_t at) {  // lineEnd(at)
        ++row;
        lineStart = counted = at + 1;
        column = 1;
    };
    auto error = [&](int r, int c, std::string text) {
        messages.push_back({MessageKind::Error, r, c, std::move(text)});
    };
    while (i < n) {
        char c = src[i];
        if (lineEnd(i)) {
            newline(i);
            ++i;
            continue;
        }
        // A '\r' that gets here is the first half of CR LF, since lineEnd has taken the lone ones.
        // The '\n' after it then advances the row, so the pair counts as one line.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // Taken before anything is consumed, because a block comment can move row and lineStart on
        // while its message must still point at its first character.
        int r0 = row, c0 = col(i);
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n' && src[i] != '\r') ++i;
            continue;
        }
        if (c == '{' || (c == '(' && i + 1 < n && src[i + 1] == '*')) {
            // Each comment style closes only with its own mark: a '}' inside (* *) is plain text,
            // and so is "*)" inside braces. Comments do not nest; the first matching close ends
            // them.
            bool brace = c == '{';
            size_t start = i;
            i += brace ? 1 : 2;
            bool directive = i < n && src[i] == '$';
            bool closed = false;
            while (i < n) {
                if (brace && src[i] == '}') {
                    ++i;
                    closed = true;
                    break;
                }
                if (!brace && src[i] == '*' && i + 1 < n && src[i + 1] == ')') {
                    i += 2;
                    closed = true;
                    break;
                }
                // Rows are counted inside the comment too, or every token after a multi-line
                // comment would be reported too high up.
                if (lineEnd(i)) newline(i);
                ++i;
            }
            // An unclosed comment has swallowed the rest of the text, so it gives the error alone,
            // even when it began as a directive.
            if (!closed) {
                error(r0, c0, "Unterminated comment");
            } else if (directive) {
                std::string text(src.substr(start, i - start));
                messages.push_back({MessageKind::Hint, r0, c0, "Directive '" + text + "' ignored"});
            }
            continue;
        }
        Token t;
        t.row = r0;
        t.col = c0;
        if (isIdentStart(c)) {
            size_t s = i;
            while (i < n && (isIdentStart(src[i]) || isDigit(src[i]))) ++i;
            t.text = std::string(src.substr(s, i - s));
            t.lower = lowerCase(t.text);
            auto it = keywords().find(t.lower);
            // The lookup uses the folded spelling, so BEGIN and Begin are both KwBegin, while text
            // keeps what was written.
            t.kind = it == keywords().end() ? Tok::Ident : it->second;
            out.push_back(std::move(t));
            continue;
        }
        // A '$' counts as a number only with a hex digit right behind it; otherwise it falls
        // through to the switch and is reported as an illegal character.
        if (isDigit(c) || (c == '$' && i + 1 < n && isHex(src[i + 1]))) {
            size_t s = i;
            if (c == '$') {
                ++i;
                uint64_t v = 0;
                bool overflow = false;
                while (i < n && isHex(src[i])) {
                    char h = src[i];
                    // Setting bit 0x20 folds 'A'..'F' onto 'a'..'f': 'B' becomes 'b', and 'b' -
                    // 'a' + 10 is 11.
                    int d = isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10;
                    // Tested before the shift: if the top four bits are in use, multiplying by 16
                    // would push them out. Sixteen significant digits still fit, a seventeenth
                    // does not; leading zeros cost nothing.
                    if (v >> 60) overflow = true;
                    v = v * 16 + uint64_t(d);
                    ++i;
                }
                if (overflow) error(r0, c0, "Integer constant too large");
                t.kind = Tok::IntLit;
                // Hex constants may use all 64 bits, so sixteen F digits become -1 without an
                // error, unlike decimal constants, which stop at INT64_MAX.
                t.ival = int64_t(v);
            } else {
                while (i < n && isDigit(src[i])) ++i;
                bool real = false;
                // The dot belongs to the number only when a digit follows. In "1..5" the first dot
                // is followed by another dot, so the result is 1, '..' and 5 rather than a real.
                if (i + 1 < n && src[i] == '.' && isDigit(src[i + 1])) {
                    real = true;
                    ++i;
                    while (i < n && isDigit(src[i])) ++i;
                }
                if (i < n && (src[i] == 'e' || src[i] == 'E')) {
                    // Looks ahead with j and moves i only once a digit confirms the exponent.
                    // "2e+3" is one real; in "2else" the number stops at 2 and the word is read as
                    // a keyword.
                    size_t j = i + 1;
                    if (j < n && (src[j] == '+' || src[j] == '-')) ++j;
                    if (j < n && isDigit(src[j])) {
                        real = true;
                        i = j;
                        while (i < n && isDigit(src[i])) ++i;
                    }
                }
                std::string num(src.substr(s, i - s));
                if (real) {
                    t.kind = Tok::RealLit;
                    t.rval = std::strtod(num.c_str(), nullptr);
                } else {
                    t.kind = Tok::IntLit;
                    // strtoull reports overflow through errno and does not clear it on success, so
                    // a value left by an earlier call would look like a failure here.
                    errno = 0;
                    unsigned long long v = std::strtoull(num.c_str(), nullptr, 10);
                    if (errno || v > uint64_t(INT64_MAX)) error(r0, c0, "Integer constant too large");
                    t.ival = int64_t(v);
                }
            }
            t.text = std::string(src.substr(s, i - s));
            out.push_back(std::move(t));
            continue;
        }
        if (c == '\'' || c == '#') {
            // a string literal: quoted parts and #nn parts, joined
            std::string value;
            bool ok = true;
            // Parts join only when they touch. 'It''s'#33 yields the single value It's!, whereas a
            // space before the # ends this literal and starts another token.
            while (i < n && (src[i] == '\'' || src[i] == '#')) {
                if (src[i] == '\'') {
                    ++i;
                    bool closed = false;
                    while (i < n && src[i] != '\n' && src[i] != '\r') {
                        if (src[i] == '\'') {
                            // A doubled quote stands for one quote character and must be tested
                            // before the closing quote, or 'a''b' would be cut off after the a.
                            if (i + 1 < n && src[i + 1] == '\'') {
                                value += '\'';
                                i += 2;
                                continue;
                            }
                            ++i;
                            closed = true;
                            break;
                        }
                        value += src[i++];
                    }
                    // Strings cannot span lines. i stays on the line end, so the main loop still
                    // counts the row, and the text read so far is still emitted as a token.
                    if (!closed) {
                        error(r0, c0, "Unterminated string");
                        ok = false;
                        break;
                    }
                } else {
                    ++i;
                    uint64_t v = 0;
                    bool any = false;
                    if (i < n && src[i] == '$') {
                        ++i;
                        while (i < n && isHex(src[i])) {
                            char h = src[i++];
                            v = v * 16 + uint64_t(isDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
                            any = true;
                            // Pins the value just above the range so that a long run of digits
                            // cannot wrap round to a valid code. Once pinned it stays pinned,
                            // because the next step exceeds 0xFFFF again; the decimal branch does
                            // the same.
                            if (v > 0xFFFF) v = 0x10000;
                        }
                    } else {
                        while (i < n && isDigit(src[i])) {
                            v = v * 10 + uint64_t(src[i++] - '0');
                            any = true;
                            if (v > 0xFFFF) v = 0x10000;
                        }
                    }
                    // Codes are single bytes, 0 to 255. A bad one is reported but still adds its
                    // low byte (#300 adds 44), and the joining goes on.
                    if (!any || v > 255) {
                        error(r0, c0, "Invalid character code");
                        ok = false;
                    }
                    value += char(uint8_t(v));
                }
            }
            (void)ok;
            t.kind = Tok::StrLit;
            t.text = std::move(value);
            out.push_back(std::move(t));
            continue;
        }
        // The symbol's first character is consumed here, so next looks at the one after it and
        // takes that only on a match.
        ++i;
        auto next = [&](char x) {
            if (i < n && src[i] == x) {
                ++i;
                return true;
            }
            return false;
        };
        switch (c) {
        case '+': t.kind = Tok::Plus; break;
        case '-': t.kind = Tok::Minus; break;
        case '*': t.kind = Tok::Star; break;
        case '/': t.kind = Tok::Slash; break;
        case '=': t.kind = Tok::Eq; break;
        // The two-character forms are tried first; Lt is left for when neither '>' nor '='
        // follows.
        case '<': t.kind = next('>') ? Tok::Ne : next('=') ? Tok::Le : Tok::Lt; break;
        case '>': t.kind = next('=') ? Tok::Ge : Tok::Gt; break;
        case ':': t.kind = next('=') ? Tok::Assign : Tok::Colon; break;
        case '(': t.kind = Tok::LParen; break;
        case ')': t.kind = Tok::RParen; break;
        case '[': t.kind = Tok::LBracket; break;
        case ']': t.kind = Tok::RBracket; break;
        case ',': t.kind = Tok::Comma; break;
        case ';': t.kind = Tok::Semi; break;
        case '.': t.kind = next('.') ? Tok::DotDot : Tok::Dot; break;
        case '^': t.kind = Tok::Caret; break;
        case '@': t.kind = Tok::At; break;
        default:
            // Bytes outside printable ASCII are shown by number, as in '#200'. The continue
            // resumes the outer loop, so no token is pushed for the character.
            error(r0, c0, std::string("Illegal character '") + (c >= 32 && c < 127 ? std::string(1, c) : "#" + std::to_string(uint8_t(c))) + "'");
            continue;
        }
        out.push_back(std::move(t));
    }
    // Closes the list even for empty text, which lets a reader run up to End without checking the
    // size. Its position is the end of the text.
    Token end;
    end.kind = Tok::End;
    end.row = row;
    end.col = col(n);
    out.push_back(end);
    return out;
}

}  // namespace engine

namespace engine {

const std::vector<Token>& declarationTokens(std::string_view text, bool& clean) {
    struct Entry {
        std::vector<Token> tokens;
        bool clean = true;
    };
    // looked up by the text itself: no string is made for a hit
    struct TextHash {
        using is_transparent = void;
        // string_view and string hash equal text to the same value, so a view finds a key stored
        // as a string. Heterogeneous lookup also needs the transparent std::equal_to<> on the map.
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    static std::mutex lock;
    static std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> cache;
    // Held while tokenizing as well, so two threads asking for the same new text cannot both build
    // it. The returned reference is read after the lock is released; that works because entries
    // are neither changed nor erased, and a rehash leaves references to them valid.
    std::lock_guard<std::mutex> hold(lock);
    auto it = cache.find(text);
    if (it == cache.end()) {
        std::vector<CompilerMessage> messages;
        Entry e;
        e.tokens = tokenize(text, messages);
        // The messages themselves are dropped; a caller that needs their wording has to tokenize
        // the text again.
        e.clean = messages.empty();
        if (e.tokens.empty() || e.tokens.back().kind != Tok::End) e.tokens.push_back(Token{});
        it = cache.emplace(std::string(text), std::move(e)).first;
    }
    clean = it->second.clean;
    return it->second.tokens;
}

// The lower-case name of a routine declaration ("procedure Write(...)" gives
// "write"); empty when the text does not start that way.
std::string routineDeclarationName(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto isIdent = [](char c, bool first) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
    };
    size_t i = 0;
    // Skips blanks, then takes one identifier and leaves i just behind it, so successive calls
    // read successive words. It returns an empty view when no identifier starts there.
    auto word = [&] {
        while (i < text.size() && isSpace(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && isIdent(text[i], i == start)) ++i;
        return text.substr(start, i - start);
    };
    // Compares without building a string. The second argument must be lower-case letters, since
    // only the first one is folded.
    auto sameLetters = [](std::string_view a, std::string_view lower) {
        if (a.size() != lower.size()) return false;
        for (size_t k = 0; k < a.size(); ++k)
            if ((a[k] | 0x20) != lower[k]) return false;
        return true;
    };
    const std::string_view keyword = word();
    if (!sameLetters(keyword, "procedure") && !sameLetters(keyword, "function")) return {};
    const std::string_view name = word();
    while (i < text.size() && isSpace(text[i])) ++i;
    // "Name(", "Name;" or "Name:" end the name; anything else is left to the parser
    if (name.empty() || i >= text.size() || (text[i] != '(' && text[i] != ';' && text[i] != ':')) return {};
    // "function Now: Double;" gives "now". A dotted name such as "procedure TFoo.Bar;" stops at
    // the dot and has already returned empty.
    return lowerCase(name);
}

}  // namespace engine
