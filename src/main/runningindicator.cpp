// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/runningindicator.h"

// Picks the character for Position; 0 has no case of its own and takes the default dash.
QChar TRunningIndicator::GetIndicatorChar() const
{
    switch (Position) {
    case 1:
        return QLatin1Char('\\');
    case 2:
        return QLatin1Char('|');
    case 3:
        return QLatin1Char('/');
    default:
        return QLatin1Char('-');
    }
}
