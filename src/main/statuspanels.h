// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the main window's status bar panels, shared by the window and the
// headless measurement.

#include "can/candriver.h"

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
    StatusPanelBusState = 6,  // the controller's state, shown once an interface reports one
    StatusPanelCount
};

// "hh:nn:ss" of a duration in milliseconds; the hours restart from 00 after
// 24 hours, seconds are not rounded up. A negative duration shows as 00:00:00.
QString RunningTimeText(int64_t ms);
QString TxText(uint64_t count);
QString RxText(uint64_t count);
QString BusloadText(int32_t percent);

// The controller's state for its panel: "Bus: error active", "Bus: warning
// (Rx 97, Tx 12)", "Bus: error passive (...)", "Bus: off"; empty when unknown.
QString BusStateText(const TCanBusStatus &status);
// The output window's line for a change of the state: "Bus state: warning
// (receive errors 97, transmit errors 12)."; for bus off the error line
// "[ERROR] Bus off: the CAN controller has left the bus."
QString BusStateLine(const TCanBusStatus &status);
