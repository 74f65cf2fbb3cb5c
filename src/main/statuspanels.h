// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the main window's status bar panels, shared by the window and the
// headless measurement.

#include <QString>

#include <cstdint>

// Panels of the status bar, left to right.
enum StatusPanel : int {
    StatusPanelHint = 0,      // long form of the hint under the mouse
    StatusPanelTx = 1,        // "Tx: " count
    StatusPanelRx = 2,        // "Rx: " count
    StatusPanelIndicator = 3, // room for the running indicator
    StatusPanelTime = 4,      // running time "hh:nn:ss"
    StatusPanelBusload = 5,   // "Busload " percent "%"
    StatusPanelCount
};

// "hh:nn:ss" of a duration in milliseconds; the hours restart from 00 after
// 24 hours, seconds are not rounded up. A negative duration shows as 00:00:00.
QString RunningTimeText(int64_t ms);
QString TxText(uint64_t count);
QString RxText(uint64_t count);
QString BusloadText(int32_t percent);
