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

// The data phase bit rates offered for CAN FD, in bits per second.
inline constexpr int32_t DataBitrates[] = {1000000, 2000000, 4000000, 5000000, 8000000};
bool IsOfferedDataBitrate(int32_t bitsPerSecond);

struct CanSettings {
    QString CanName = QStringLiteral("Loopback CAN"); // text of the hardware entry in the CAN interface dialog
    TCanHardware CanHardware = hwLoopback;
    uint8_t CanChannel = 1;  // channel number, counted from 1
    int32_t CanBaudrate = 2; // bit-rate code: 0 = 1 Mbit/s ... 2 = 500 kbit/s ... 10 = 5 kbit/s
    QString CanInterface;    // the SocketCAN network interface (can0) of hardware type 4; empty otherwise
    // CAN FD: the interface is opened for CAN FD frames, whose data phase runs
    // at CanDataBitrate when they switch the bit rate. A SocketCAN interface
    // takes both from the system, so they stay off for it.
    bool CanFd = false;
    int32_t CanDataBitrate = DefaultDataBitrate; // bits per second

    static constexpr int32_t DefaultDataBitrate = 2000000;

    bool operator==(const CanSettings &) const = default;
};

// The keys CAN/Hardware, CAN/Channel, CAN/Baudrate and CAN/Name, in this
// order, relative to the open section; then CAN/Interface when there is one,
// so files of the other interfaces stay as they were; then CAN/Fd and
// CAN/DataBitrate, only when CAN FD is on, so classic files stay as they were.
void saveCanKeys(ConfigStore &store, const CanSettings &can);
// Reads the keys; a missing or malformed key takes the loopback default.
// CAN/Interface is read for hardware type 4 (SocketCAN) only, CAN/Fd and
// CAN/DataBitrate for the others; a data bit rate the dialog does not offer
// takes the default.
CanSettings loadCanKeys(const ConfigStore &store);
