// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Find Next over an editor's whole text: from the end of the selection to the
// end of the text, then once more from the start, so that repeated searches walk
// through every occurrence and begin again at the first.

#include <QString>

#include <QList>

#include <optional>

struct TTextMatch {
    qsizetype start = 0;  // character index in the text
    qsizetype length = 0;
};

// The next occurrence of `what` at or after `from`, wrapping to the first one
// when there is none after `from`; nullopt when the text does not hold it or
// `what` is empty.
std::optional<TTextMatch> findNextMatch(const QString &text, qsizetype from, const QString &what,
                                        bool caseSensitive);

// Every occurrence, front to back, none overlapping.
QList<TTextMatch> findAllMatches(const QString &text, const QString &what, bool caseSensitive);
