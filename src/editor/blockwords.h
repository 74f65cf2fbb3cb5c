// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The block structure of a Pascal text as an editor page sees it: "begin",
// "case", "try", "record", "asm" and a class or object declaration open a
// block that "end" closes; "repeat" opens one that "until" closes. Only words
// the highlighter shows as keywords count, so words in comments and strings
// are left out. The scans run over the editor's own buffer and allocate
// nothing per word.

#include <optional>

class QsciScintilla;

struct TBlockWord {
    long start = 0;  // byte position in the editor
    long length = 0; // bytes
};

// The block word at or just before the position (the caret after "end"
// counts), when there is one.
std::optional<TBlockWord> blockWordAt(QsciScintilla &editor, long position);

// The word that the block word opens or closes: the "end" of a "begin", the
// "begin" of an "end"; nullopt when it has no partner.
std::optional<TBlockWord> matchingBlockWord(QsciScintilla &editor, const TBlockWord &word);

// The innermost block still open at the position (for a closing word typed
// there: where its line's indentation comes from).
std::optional<TBlockWord> enclosingBlockOpener(QsciScintilla &editor, long position);

// True when the last keyword of the line (before a trailing comment) opens a
// block or a part of one: the line after it is indented one level deeper.
bool lineEndsWithBlockOpener(QsciScintilla &editor, int line);

// The first word of the line in lower case ("end", "until", ...) when it is a
// keyword and a closing word ("end", "until", "except", "finally"); else 0.
const char *closingWordStartingLine(QsciScintilla &editor, int line, TBlockWord *word = nullptr);
