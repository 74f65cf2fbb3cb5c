// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/statuspanels.h"

// Turns raw measurement values into the wording of the status bar and the output window. Each
// function is free of state and builds a new string from its arguments, so calls may come in any
// order. The two bus state functions share stateWords but differ in what they do with an unknown
// state and with bus off.
QString RunningTimeText(int64_t ms)
{
    const int64_t seconds = ms > 0 ? ms / 1000 : 0;
    // Whole days drop out here: 90061000 ms are 90061 s, that is 25 h 1 min 1 s, and show as
    // 01:01:01.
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

namespace {

QString stateWords(TCanBusState state)
{
    switch (state) {
    case TCanBusState::ErrorActive: return QStringLiteral("error active");
    case TCanBusState::ErrorWarning: return QStringLiteral("warning");
    case TCanBusState::ErrorPassive: return QStringLiteral("error passive");
    case TCanBusState::BusOff: return QStringLiteral("off");
    // No words for this state; both callers return before asking for them.
    case TCanBusState::Unknown: break;
    }
    return {};
}

} // namespace

QString BusStateText(const TCanBusStatus &status)
{
    if (status.state == TCanBusState::Unknown)
        return {};
    QString text = QStringLiteral("Bus: ") + stateWords(status.state);
    // A negative counter leaves out the whole bracket, even when the other one is valid.
    if (status.state != TCanBusState::BusOff && status.rxErrors >= 0 && status.txErrors >= 0)
        text += QStringLiteral(" (Rx %1, Tx %2)").arg(status.rxErrors).arg(status.txErrors);
    return text;
}

QString BusStateLine(const TCanBusStatus &status)
{
    // Bus off gets a complete sentence of its own, so stateWords and the counters play no part.
    if (status.state == TCanBusState::BusOff)
        return QStringLiteral("[ERROR] Bus off: the CAN controller has left the bus.");
    if (status.state == TCanBusState::Unknown)
        return QStringLiteral("Bus state: unknown.");
    QString line = QStringLiteral("Bus state: ") + stateWords(status.state);
    if (status.rxErrors >= 0 && status.txErrors >= 0)
        line += QStringLiteral(" (receive errors %1, transmit errors %2)").arg(status.rxErrors).arg(status.txErrors);
    return line + QLatin1Char('.');
}
