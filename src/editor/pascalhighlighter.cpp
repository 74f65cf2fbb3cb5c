// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/pascalhighlighter.h"

#include "engine/lexer.h"

// Gives QScintilla's Pascal lexer the engine's reserved words in place of its own keywords, joined
// into one list on first use.
TPascalHighlighter::TPascalHighlighter(QObject *parent)
    : QsciLexerPascal(parent)
{
    // Context words of property declarations would be keywords again.
    setSmartHighlighting(false);
}

const char *TPascalHighlighter::keywords(int set) const
{
    // QScintilla gets a bare pointer; it stays valid because the list is static and constant.
    return set == 1 ? reservedWordList().constData() : nullptr;
}

const QByteArray &TPascalHighlighter::reservedWordList()
{
    static const QByteArray list = [] {
        QByteArray words;
        for (const std::string &word : engine::reservedWords()) {
            if (!words.isEmpty())
                words += ' ';
            words += QByteArray::fromStdString(word);
        }
        return words;
    }();
    return list;
}
