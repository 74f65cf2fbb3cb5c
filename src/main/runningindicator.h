// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spinning character of the status bar that shows a measurement is alive:
// "-", "\", "|", "/", one step per status bar update.

#include <QChar>

#include <cstdint>

class TRunningIndicator final {
public:
    QChar GetIndicatorChar() const;
    // One step on; after the fourth position back to the first.
    void Advance() { Position = Position >= 3 ? 0 : uint8_t(Position + 1); }
    void Reset() { Position = 0; }

    uint8_t Position = 0; // 0 to 3
};
