// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/blockwords.h"

#include "editor/qscintilla.h"

#include <cstring>
#include <vector>

namespace {

// Finds and pairs the Pascal words that open and close blocks in a Scintilla editor, and tells
// whether a line ends with an opener or starts with a closer. Words are recognised by spelling and
// then by the lexer's keyword style, so an "end" in a comment or string does not count. Buffer
// brings those styles up to date and gives access to the text by document position. Pairing runs
// walk from the start of the text with a stack of open blocks, while the questions about a single
// line read only that line.
enum class Kind { None, Open, End, Repeat, Until, Part, Case, Record, ClassLike, Of };

// ASCII letters only; other bytes, such as those of UTF-8 characters, pass unchanged.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Only the text is lowered, so word must be given in lower case.
bool equalsWord(const char *text, long length, const char *word)
{
    if (long(std::strlen(word)) != length)
        return false;
    for (long i = 0; i < length; ++i)
        if (lower(text[i]) != word[i])
            return false;
    return true;
}

// Judges the spelling alone; callers that need a real keyword also ask Buffer::isKeyword.
Kind kindOf(const char *text, long length)
{
    // The shortest word below is "of" and the longest are "finally"-sized; a longer keyword needs
    // a higher limit here.
    if (length < 2 || length > 7)
        return Kind::None;
    if (equalsWord(text, length, "begin") || equalsWord(text, length, "try") || equalsWord(text, length, "asm"))
        return Kind::Open;
    if (equalsWord(text, length, "end"))
        return Kind::End;
    if (equalsWord(text, length, "case"))
        return Kind::Case;
    if (equalsWord(text, length, "record"))
        return Kind::Record;
    if (equalsWord(text, length, "class") || equalsWord(text, length, "object"))
        return Kind::ClassLike;
    if (equalsWord(text, length, "repeat"))
        return Kind::Repeat;
    if (equalsWord(text, length, "until"))
        return Kind::Until;
    if (equalsWord(text, length, "except") || equalsWord(text, length, "finally"))
        return Kind::Part;
    if (equalsWord(text, length, "of"))
        return Kind::Of;
    return Kind::None;
}

// The editor's bytes, all of them or one range, with their keyword styles
// brought up to date. A range leaves Scintilla's gap where it is unless the
// gap lies inside it, so a look at the caret's line moves no other text.
struct Buffer {
    QsciScintilla &editor;
    // Points into Scintilla's own memory, so a Buffer must not be used after the text has changed.
    const char *base;
    // Document position of base[0]. at() and ptr() subtract it, which lets callers use document
    // positions for a range as well.
    long from = 0;
    long length; // the end of what may be read: the text's length, or the range's end

    // Styles are brought up to `styleTo` (-1: the end); the lexer only works
    // from where it stopped, so this is cheap once the view is styled.
    Buffer(QsciScintilla &e, long styleTo, long rangeFrom = 0, long rangeTo = -1)
        : editor(e)
    {
        // Starts as the whole text's length because both clamps below need it; for a range it is
        // then narrowed to the range's end.
        length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        if (styleTo < 0 || styleTo > length)
            styleTo = length;
        if (editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) < styleTo)
            editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, styleTo);
        if (rangeTo < 0) {
            // This call makes Scintilla close its gap to give one contiguous text, which is why
            // looks at a single line pass a range instead.
            base = reinterpret_cast<const char *>(editor.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
            return;
        }
        from = qBound(0L, rangeFrom, length);
        length = qBound(from, rangeTo, length);
        base = reinterpret_cast<const char *>(
            editor.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, from, length - from));
    }
    char at(long position) const { return base[position - from]; }
    const char *ptr(long position) const { return base + (position - from); }
    bool isKeyword(long position) const
    {
        return editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position) == QsciLexerPascal::Keyword;
    }
    // The next non-blank byte after the position, or 0.
    char nextSignificant(long position) const
    {
        while (position < length && (at(position) == ' ' || at(position) == '\t' || at(position) == '\r'
                                     || at(position) == '\n'))
            ++position;
        return position < length ? at(position) : 0;
    }
    // The word starting at the position after blanks, for the class check.
    bool nextWordIsOneOf(long position, const char *const *words) const
    {
        while (position < length && (at(position) == ' ' || at(position) == '\t' || at(position) == '\r'
                                     || at(position) == '\n'))
            ++position;
        // If no word character follows, the length is zero and no entry of the list matches.
        long end = position;
        while (end < length && isWordChar(at(end)))
            ++end;
        for (; *words; ++words)
            if (equalsWord(ptr(position), end - position, *words))
                return true;
        return false;
    }
};

// One open block on the stack. The kind decides which word may close it: "until" for Repeat, "end"
// for the others.
struct Open {
    TBlockWord word;
    Kind kind;
};

// Walks the block words from the start of the text up to `stop` (exclusive)
// and keeps the stack of open blocks; `visit` sees each word with the stack
// before the word changes it and returns false to end the walk.
template <typename Visit>
void walk(const Buffer &buffer, long from, long stop, std::vector<Open> &stack, Visit visit)
{
    static const char *const notADeclaration[] = {"of", "function", "procedure", "var", "property", "constructor",
                                                   "destructor", "operator", nullptr};
    // The last block word, or None once an ordinary word has come between. It exists to recognise
    // "of object", where "object" opens no block.
    Kind previous = Kind::None;
    long i = from;
    while (i < stop) {
        if (!isWordChar(buffer.at(i))) {
            ++i;
            continue;
        }
        long end = i;
        // Runs to the buffer's end, not to stop: a word that begins before stop is read whole.
        // matchingBlockWord relies on this when it stops one byte into its word.
        while (end < buffer.length && isWordChar(buffer.at(end)))
            ++end;
        const Kind kind = kindOf(buffer.ptr(i), end - i);
        if (kind != Kind::None && buffer.isKeyword(i)) {
            const TBlockWord word{i, end - i};
            if (!visit(word, kind, stack))
                return;
            switch (kind) {
            case Kind::Open:
            case Kind::Record:
            case Kind::Repeat:
                stack.push_back({word, kind});
                break;
            case Kind::Case:
                // The variant part of a record ends with the record.
                if (stack.empty() || stack.back().kind != Kind::Record)
                    stack.push_back({word, kind});
                break;
            case Kind::ClassLike:
                // "procedure of object", "class of T", a forward "class;" and class methods open nothing.
                if (previous != Kind::Of && buffer.nextSignificant(end) != ';'
                    && !buffer.nextWordIsOneOf(end, notADeclaration))
                    stack.push_back({word, kind});
                break;
            case Kind::End:
                // An "end" while a repeat is innermost closes nothing, so a misplaced one does not
                // pop the repeat. "until" is the mirror case.
                if (!stack.empty() && stack.back().kind != Kind::Repeat)
                    stack.pop_back();
                break;
            case Kind::Until:
                if (!stack.empty() && stack.back().kind == Kind::Repeat)
                    stack.pop_back();
                break;
            default:
                break;
            }
            previous = kind;
        } else if (kind == Kind::None) {
            // Only ordinary words clear it; a block word that lacks the keyword style leaves it as
            // it was.
            previous = Kind::None;
        }
        i = end;
    }
}

// Lists the kinds that walk may push; keep the two in step when a kind is added.
bool opens(Kind kind)
{
    return kind == Kind::Open || kind == Kind::Record || kind == Kind::Repeat || kind == Kind::Case
        || kind == Kind::ClassLike;
}

} // namespace

// Reads just the line of the position. The caret may stand inside the word or at either edge.
// "of", "except" and "finally" give nothing, because they neither open nor close a block.
std::optional<TBlockWord> blockWordAt(QsciScintilla &editor, long position)
{
    const long line = editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const long lineStart = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long lineEnd = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    const Buffer buffer(editor, lineEnd, lineStart, lineEnd);
    position = qBound(lineStart, position, lineEnd);
    long start = position;
    while (start > lineStart && isWordChar(buffer.at(start - 1)))
        --start;
    long end = position;
    while (end < buffer.length && isWordChar(buffer.at(end)))
        ++end;
    // Between two non-word characters start equals end; the zero length gives Kind::None and the
    // style is not asked for.
    const Kind kind = kindOf(buffer.ptr(start), end - start);
    if (kind == Kind::None || kind == Kind::Of || kind == Kind::Part || !buffer.isKeyword(start))
        return std::nullopt;
    return TBlockWord{start, end - start};
}

// Walks from the start of the text on each call, because only the full stack tells which opener
// belongs to a closer. Gives nothing when the block is unclosed or its closing word is of the
// wrong sort.
std::optional<TBlockWord> matchingBlockWord(QsciScintilla &editor, const TBlockWord &word)
{
    // Only the spelling is needed here, so no styling is requested (styleTo is 0).
    const Kind kind = kindOf(Buffer(editor, 0, word.start, word.start + word.length).ptr(word.start), word.length);
    // A closing word needs the styles before it only; an opening one those after it too.
    const bool closing = kind == Kind::End || kind == Kind::Until;
    const Buffer buffer(editor, closing ? word.start + word.length : -1);
    std::vector<Open> stack;
    std::optional<TBlockWord> match;
    if (closing) {
        // Stopping one byte past the word's start makes the word itself the last one visited, with
        // the stack still as it was before it.
        walk(buffer, 0, word.start + 1, stack, [&](const TBlockWord &seen, Kind, std::vector<Open> &open) {
            if (seen.start != word.start)
                return true;
            // Both sides must agree: "until" needs a repeat on top, "end" anything else. Otherwise
            // there is no match.
            if (!open.empty() && (open.back().kind == Kind::Repeat) == (kind == Kind::Until))
                match = open.back().word;
            return false;
        });
        return match;
    }
    // An opening word: walk to it, then on until its block closes.
    std::size_t depth = 0;
    bool started = false;
    walk(buffer, 0, buffer.length, stack, [&](const TBlockWord &seen, Kind seenKind, std::vector<Open> &open) {
        if (!started) {
            if (seen.start == word.start) {
                started = true;
                // The size before the opener is pushed. With one block around it depth is 1, and
                // its closing word is met while the stack holds 2.
                depth = open.size();
            }
            return true;
        }
        // visit runs before the pop, so the word that closes our block still sees the block on
        // top. Deeper blocks have a larger stack and are passed over.
        if (open.size() == depth + 1 && (seenKind == Kind::End || seenKind == Kind::Until)) {
            const bool fits = (open.back().kind == Kind::Repeat) == (seenKind == Kind::Until);
            if (fits && open.back().word.start == word.start)
                match = seen;
            return false;
        }
        // If the opener pushed nothing, as with a forward "class;" or a record's variant "case",
        // the stack is no higher than depth at the next block word and the walk ends without a
        // match.
        return open.size() > depth;
    });
    // started stays false when the walk never met the word, for instance because it is not styled
    // as a keyword.
    if (!started || !opens(kind))
        return std::nullopt;
    return match;
}

// Returns the innermost block still open at the position. A word that starts before the position
// counts in full, even if the position lies inside it; one starting exactly there does not.
std::optional<TBlockWord> enclosingBlockOpener(QsciScintilla &editor, long position)
{
    const Buffer buffer(editor, position);
    std::vector<Open> stack;
    walk(buffer, 0, qBound(0L, position, buffer.length), stack, [](const TBlockWord &, Kind, std::vector<Open> &) {
        return true;
    });
    if (stack.empty())
        return std::nullopt;
    return stack.back().word;
}

bool lineEndsWithBlockOpener(QsciScintilla &editor, int line)
{
    const long start = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long end = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    const Buffer buffer(editor, end, start, end);
    // The kind of the latest word on the line. Each word overwrites it, so an ordinary word after
    // "begin" sets it back to None.
    Kind last = Kind::None;
    bool caseSeen = false;
    bool anythingAfter = false;
    long i = start;
    while (i < end) {
        const int style = int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i));
        const char c = buffer.at(i);
        // Comments and blanks are passed over, so "begin // note" still ends with its opener.
        if (style == QsciLexerPascal::Comment || style == QsciLexerPascal::CommentLine
            || style == QsciLexerPascal::CommentParenthesis || c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (!isWordChar(c)) {
            // Punctuation after the last word, as in "begin;", means the line does not end with
            // the word. The next word clears this again.
            anythingAfter = true;
            ++i;
            continue;
        }
        long wordEnd = i;
        while (wordEnd < end && isWordChar(buffer.at(wordEnd)))
            ++wordEnd;
        const Kind kind = style == QsciLexerPascal::Keyword ? kindOf(buffer.ptr(i), wordEnd - i) : Kind::None;
        caseSeen = caseSeen || kind == Kind::Case;
        last = kind;
        anythingAfter = false;
        i = wordEnd;
    }
    if (anythingAfter)
        return false;
    // "of" counts only with a "case" earlier on the same line: "case x of" opens a block, "array
    // of" does not. "except" and "finally" count because statements follow them.
    return last == Kind::Open || last == Kind::Repeat || last == Kind::Record || last == Kind::Part
        || (last == Kind::Of && caseSeen) || last == Kind::ClassLike;
}

// Returns the closer in lower case whatever the text's own case, as a string literal that stays
// valid, or null. word may be null; it is filled only when a closer is found.
const char *closingWordStartingLine(QsciScintilla &editor, int line, TBlockWord *word)
{
    const long lineEnd = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    long i = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTPOSITION, line);
    const Buffer buffer(editor, lineEnd, i, lineEnd);
    long end = i;
    while (end < buffer.length && isWordChar(buffer.at(end)))
        ++end;
    // An empty line, or one that starts with punctuation, has no word here and ends the search
    // before its style is asked for.
    if (end == i || !buffer.isKeyword(i))
        return nullptr;
    static const char *const closers[] = {"end", "until", "except", "finally"};
    for (const char *closer : closers) {
        if (equalsWord(buffer.ptr(i), end - i, closer)) {
            if (word)
                *word = {i, end - i};
            return closer;
        }
    }
    return nullptr;
}
