// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Pascal highlighter of the editor pages: the reserved words of the
// script dialect, as the script compiler knows them, are keywords on screen;
// no other word is (directives such as "message" or "register" and words
// such as "on" stay identifiers, as they do for the compiler).

#include "editor/qscintilla.h"

#include <QByteArray>

class TPascalHighlighter final : public QsciLexerPascal {
    Q_OBJECT
public:
    explicit TPascalHighlighter(QObject *parent = nullptr);

    const char *keywords(int set) const override;

    // The reserved words, space-separated, in lower case.
    static const QByteArray &reservedWordList();
};
