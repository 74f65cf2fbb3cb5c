// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/statuspanels.h"

QString RunningTimeText(int64_t ms)
{
    const int64_t seconds = ms > 0 ? ms / 1000 : 0;
    const int hours = int(seconds / 3600 % 24);
    const int minutes = int(seconds / 60 % 60);
    const int secs = int(seconds % 60);
    auto twoDigits = [](int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(secs);
}

QString TxText(uint64_t count)
{
    return QStringLiteral("Tx: ") + QString::number(count);
}

QString RxText(uint64_t count)
{
    return QStringLiteral("Rx: ") + QString::number(count);
}

QString BusloadText(int32_t percent)
{
    return QStringLiteral("Busload ") + QString::number(percent) + QLatin1Char('%');
}
