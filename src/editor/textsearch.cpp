// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/textsearch.h"

// Searches a text for a plain string, with or without regard to case; an empty search string gives
// no match. Both functions return positions in UTF-16 units and leave the text alone.
std::optional<TTextMatch> findNextMatch(const QString &text, qsizetype from, const QString &what,
                                        bool caseSensitive)
{
    if (what.isEmpty())
        return std::nullopt;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    from = qBound<qsizetype>(0, from, text.size());
    qsizetype at = text.indexOf(what, from, cs);
    if (at < 0)
        at = text.indexOf(what, 0, cs);
    if (at < 0)
        return std::nullopt;
    return TTextMatch{at, what.size()};
}

QList<TTextMatch> findAllMatches(const QString &text, const QString &what, bool caseSensitive)
{
    QList<TTextMatch> matches;
    if (what.isEmpty())
        return matches;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Going on behind the match keeps matches apart: "aa" in "aaaa" is found at 0 and 2, not at 1.
    for (qsizetype at = text.indexOf(what, 0, cs); at >= 0; at = text.indexOf(what, at + what.size(), cs))
        matches.append(TTextMatch{at, what.size()});
    return matches;
}
