// SPDX-License-Identifier: GPL-3.0-or-later
#include "timing/timeofdaytext.h"

#include <QList>

namespace {

// One piece of a time format: a field ("HH", "AP", "t") as written, or literal
// text with its quotes resolved.
struct FormatPart {
    bool field = false;
    QString text;
};

bool isFieldLetter(QChar c)
{
    return QStringView(u"hHmszaAtdMy").contains(c);
}

// Scans the format once from left to right. Each run of one field letter becomes its own part,
// while neighbouring literal characters, quoted or not, collect in a single part. "HH:mm:ss (t)"
// gives HH, ":", mm, ":", ss, " (", t, ")", so whatever frames the zone sits in the parts directly
// beside it.
QList<FormatPart> splitFormat(const QString &format)
{
    QList<FormatPart> parts;
    // The returned reference points into parts and holds only until the next append.
    auto literal = [&parts]() -> QString & {
        if (parts.isEmpty() || parts.last().field)
            parts.append({false, QString()});
        return parts.last().text;
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            // 'text' is literal; '' is one quote, inside or outside a quoted run.
            qsizetype j = i + 1;
            if (j < format.size() && format.at(j) == QLatin1Char('\'')) {
                literal() += c;
                i = j + 1;
                continue;
            }
            // A run without a closing quote extends to the end of the format; i then lands past
            // the end and the outer loop stops.
            QString &text = literal();
            for (; j < format.size(); ++j) {
                if (format.at(j) != QLatin1Char('\''))
                    text += format.at(j);
                else if (j + 1 < format.size() && format.at(j + 1) == QLatin1Char('\''))
                    text += format.at(j++);
                else
                    break;
            }
            i = j + 1;
        } else if (isFieldLetter(c)) {
            qsizetype j = i + 1;
            while (j < format.size() && format.at(j) == c)
                ++j;
            // "AP", "ap" and mixed forms are one field, so the p must not fall through to the
            // literal branch.
            if ((c == QLatin1Char('a') || c == QLatin1Char('A')) && j < format.size() &&
                (format.at(j) == QLatin1Char('p') || format.at(j) == QLatin1Char('P')))
                ++j;
            parts.append({true, format.mid(i, j - i)});
            i = j;
        } else {
            literal() += c;
            ++i;
        }
    }
    return parts;
}

bool isZoneField(const FormatPart &part)
{
    return part.field && part.text.startsWith(QLatin1Char('t'));
}

// Blanks and commas around the zone, the bracket that opened it before it and
// the one that closed it after it.
bool framesZoneBefore(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',') || c == QChar(0x060C) || c.category() == QChar::Punctuation_Open;
}

bool framesZoneAfter(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',') || c == QChar(0x060C) || c.category() == QChar::Punctuation_Close;
}

} // namespace

QString LongTimeFormatWithoutZone(const QLocale &locale)
{
    QList<FormatPart> parts = splitFormat(locale.timeFormat(QLocale::LongFormat));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!isZoneField(parts[i]))
            continue;
        if (i > 0 && !parts[i - 1].field) {
            // Trims from the side that touches the zone and stops at the first other character: "
            // (" loses the bracket, then the blank, and ends empty. Emptied parts are skipped when
            // the format is put together again.
            QString &before = parts[i - 1].text;
            while (!before.isEmpty() && framesZoneBefore(before.back()))
                before.chop(1);
        }
        if (i + 1 < parts.size() && !parts[i + 1].field) {
            QString &after = parts[i + 1].text;
            while (!after.isEmpty() && framesZoneAfter(after.front()))
                after.remove(0, 1);
        }
    }

    QString format;
    for (const FormatPart &part : parts) {
        if (isZoneField(part))
            continue;
        if (part.field) {
            format += part.text;
        } else if (!part.text.isEmpty()) {
            // Every remaining literal goes back in quotes, because unquoted letters such as the h
            // in "Uhr" would be read as fields. An inner quote is doubled: o'clock becomes
            // 'o''clock'.
            QString quoted = part.text;
            quoted.replace(QLatin1Char('\''), QLatin1String("''"));
            format += QLatin1Char('\'') + quoted + QLatin1Char('\'');
        }
    }
    return format;
}

QString LongTimeText(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, LongTimeFormatWithoutZone(locale));
}
