// SPDX-License-Identifier: GPL-3.0-or-later
#include "signals/signaltext.h"

#include <cmath>

// Formats signal values as text that does not depend on the locale.
QString PhysicalValueText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(value, 'g', 10);
}

QString RawValueText(uint64_t raw, int bits)
{
    // Shifting a 64-bit value by 64 is undefined, so full-length values skip the mask; 12 bits
    // give 0xFFF.
    if (bits > 0 && bits < 64)
        raw &= (uint64_t(1) << bits) - 1;
    return QStringLiteral("0x") + QString::number(raw, 16).toUpper();
}

QString ValueWithUnitText(double value, const QString &unit)
{
    return unit.isEmpty() ? PhysicalValueText(value) : PhysicalValueText(value) + QLatin1Char(' ') + unit;
}
