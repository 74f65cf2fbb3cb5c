// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CAN interface of a configuration: the hardware, its channel and bit
// rate, and the display name chosen in the CAN interface dialog. Kept by the
// configuration explorer, stored in its section of the configuration file and,
// as the interface last used, in the user settings file.

#include "can/canmsg.h"

#include <QString>

#include <cstdint>

class ConfigStore;

struct CanSettings {
    QString CanName = QStringLiteral("Loopback CAN"); // text of the hardware entry in the CAN interface dialog
    TCanHardware CanHardware = hwLoopback;
    uint8_t CanChannel = 1;  // channel number, counted from 1
    int32_t CanBaudrate = 2; // bit-rate code: 0 = 1 Mbit/s ... 2 = 500 kbit/s ... 10 = 5 kbit/s
    QString CanInterface;    // the SocketCAN network interface (can0) of hardware type 4; empty otherwise

    bool operator==(const CanSettings &) const = default;
};

// The keys CAN/Hardware, CAN/Channel, CAN/Baudrate and CAN/Name, in this
// order, relative to the open section; then CAN/Interface when there is one,
// so files of the other interfaces stay as they were.
void saveCanKeys(ConfigStore &store, const CanSettings &can);
// Reads the keys; a missing or malformed key takes the loopback default.
// CAN/Interface is read for hardware type 4 (SocketCAN) only.
CanSettings loadCanKeys(const ConfigStore &store);
