// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replayentry.h"

#include "can/identifiertext.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

bool TReplayEntry::operator==(const TReplayEntry &other) const
{
    const auto sameIds = [](const std::vector<TFilterId> &a, const std::vector<TFilterId> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const TFilterId &x, const TFilterId &y) { return x.id == y.id && x.ext == y.ext; });
    };
    return file == other.file && enabled == other.enabled && speed == other.speed && loop == other.loop &&
           filterType == other.filterType && frames == other.frames && sameIds(ids, other.ids);
}

double boundedReplaySpeed(double speed)
{
    if (!std::isfinite(speed))
        return 1.0;
    return std::clamp(speed, TReplayEntry::MinSpeed, TReplayEntry::MaxSpeed);
}

QString replayIdsText(const std::vector<TFilterId> &ids)
{
    QStringList words;
    for (const TFilterId &id : ids)
        words << identifierText(id.id, id.ext);
    return words.join(QLatin1Char(' '));
}

bool parseReplayIds(const QString &text, std::vector<TFilterId> &ids, QString *badWord)
{
    ids.clear();
    bool ok = true;
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    for (const QString &word : text.split(separators, Qt::SkipEmptyParts)) {
        QString digits = word;
        bool ext = digits.endsWith(QLatin1Char('x')) || digits.endsWith(QLatin1Char('X'));
        if (ext)
            digits.chop(1);
        bool number = !digits.isEmpty() && digits.size() <= IdentifierFieldLength &&
                      std::all_of(digits.begin(), digits.end(), isIdentifierDigit);
        const uint32_t id = number ? digits.toUInt(&number, 16) : 0;
        if (!number || id > MaxExtendedId) {
            if (ok && badWord)
                *badWord = word;
            ok = false;
            continue;
        }
        ext = ext || id > MaxStandardId;
        if (std::none_of(ids.begin(), ids.end(), [&](const TFilterId &f) { return f.id == id && f.ext == ext; }))
            ids.push_back({id, ext});
    }
    return ok;
}

QString replayFramesText(TReplayFrames frames)
{
    switch (frames) {
    case TReplayFrames::Received:
        return QStringLiteral("Received");
    case TReplayFrames::Transmitted:
        return QStringLiteral("Transmitted");
    case TReplayFrames::All:
        break;
    }
    return QStringLiteral("All");
}

TReplayFrames replayFramesFromText(const QString &text)
{
    if (text.compare(QLatin1String("Received"), Qt::CaseInsensitive) == 0)
        return TReplayFrames::Received;
    if (text.compare(QLatin1String("Transmitted"), Qt::CaseInsensitive) == 0)
        return TReplayFrames::Transmitted;
    return TReplayFrames::All;
}

QString replaySpeedText(double speed)
{
    return QString::number(speed, 'g', 6);
}
