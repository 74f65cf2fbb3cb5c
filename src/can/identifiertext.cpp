// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/identifiertext.h"

#include <algorithm>

// Turns CAN identifiers into hexadecimal text and typed text back into values. hexValue is the
// shared gate: it yields -1 for text that is not a plain hexadecimal number, and both field
// functions build on it. checkIdentifierField repairs a text while it is edited, and
// identifierFieldValue reads the result without repairing anything.
QString identifierText(uint32_t id, bool ext)
{
    QString text = QString::number(id, 16).toUpper();
    if (ext)
        text += QLatin1Char('x');
    return text;
}

bool isIdentifierDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

namespace {

// The value of a text of hexadecimal digits only (no sign, blank or "0x"), -1 for any other.
qlonglong hexValue(const QString &text)
{
    // The digit test comes first because toLongLong alone would also accept a sign, blanks or a
    // "0x" prefix.
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), isIdentifierDigit))
        return -1;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 16);
    return ok ? value : -1; // beyond 63 bits: no number either
}

} // namespace

IdentifierFieldCheck checkIdentifierField(const QString &text)
{
    IdentifierFieldCheck check{text, false};
    if (text.isEmpty())
        return check;
    const qlonglong value = hexValue(text);
    if (value < 0) {
        check.text = QStringLiteral("0");
        return check;
    }
    // The limit itself stays as typed; "20000000" becomes "1FFFFFFF".
    if (value > qlonglong(MaxExtendedId))
        check.text = identifierText(MaxExtendedId, false);
    check.tickExtended = value > qlonglong(MaxStandardId);
    return check;
}

bool identifierFieldValue(const QString &text, uint32_t &id)
{
    const qlonglong value = hexValue(text);
    // On failure id keeps its old value.
    if (value < 0 || value > qlonglong(MaxExtendedId))
        return false;
    id = uint32_t(value);
    return true;
}
