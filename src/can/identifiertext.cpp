#include "can/identifiertext.h"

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

IdentifierFieldCheck checkIdentifierField(const QString &text)
{
    IdentifierFieldCheck check{text, false};
    if (text.isEmpty())
        return check;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 16);
    // A sign is no hexadecimal digit: "-5" and "+5" are not identifiers either.
    if (!ok || value < 0 || text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('+'))) {
        check.text = QStringLiteral("0");
        return check;
    }
    if (value > qlonglong(MaxExtendedId))
        check.text = identifierText(MaxExtendedId, false);
    check.tickExtended = value > qlonglong(MaxStandardId);
    return check;
}

bool identifierFieldValue(const QString &text, uint32_t &id)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 16);
    if (!ok || value < 0 || value > qlonglong(MaxExtendedId))
        return false;
    id = uint32_t(value);
    return true;
}
