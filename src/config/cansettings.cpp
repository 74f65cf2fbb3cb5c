// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/cansettings.h"

#include "config/configstore.h"

#include <algorithm>

void saveCanKeys(ConfigStore &store, const CanSettings &can)
{
    store.SetValue(QStringLiteral("CAN/Hardware"), int(can.CanHardware));
    store.SetValue(QStringLiteral("CAN/Channel"), int(can.CanChannel));
    store.SetValue(QStringLiteral("CAN/Baudrate"), int(can.CanBaudrate));
    store.SetValue(QStringLiteral("CAN/Name"), can.CanName);
    if (!can.CanInterface.isEmpty())
        store.SetValue(QStringLiteral("CAN/Interface"), can.CanInterface);
    if (can.CanFd && can.CanHardware != hwSocketCan) {
        store.SetValue(QStringLiteral("CAN/Fd"), true);
        store.SetValue(QStringLiteral("CAN/DataBitrate"), int(can.CanDataBitrate));
    } else {
        // The user settings file is updated in place: a classic interface
        // must not keep the switch of an earlier one.
        store.RemoveValue(QStringLiteral("CAN/Fd"));
        store.RemoveValue(QStringLiteral("CAN/DataBitrate"));
    }
}

CanSettings loadCanKeys(const ConfigStore &store)
{
    const CanSettings defaults;
    CanSettings can;
    can.CanHardware = TCanHardware(store.GetValue(QStringLiteral("CAN/Hardware"), int(defaults.CanHardware)));
    // The channel is a byte; larger stored numbers wrap as they would in one.
    can.CanChannel = uint8_t(store.GetValue(QStringLiteral("CAN/Channel"), int(defaults.CanChannel)));
    can.CanBaudrate = store.GetValue(QStringLiteral("CAN/Baudrate"), int(defaults.CanBaudrate));
    can.CanName = store.GetValue(QStringLiteral("CAN/Name"), defaults.CanName);
    // Only a SocketCAN interface has a name: one left from an earlier choice
    // (a user settings file keeps keys it no longer writes) is not carried on.
    if (can.CanHardware == hwSocketCan)
        can.CanInterface = store.GetValue(QStringLiteral("CAN/Interface"), defaults.CanInterface);
    else
        can.CanFd = store.GetValue(QStringLiteral("CAN/Fd"), defaults.CanFd);
    if (can.CanFd) {
        const int32_t bitrate = store.GetValue(QStringLiteral("CAN/DataBitrate"), int(defaults.CanDataBitrate));
        can.CanDataBitrate = IsOfferedDataBitrate(bitrate) ? bitrate : defaults.CanDataBitrate;
    }
    return can;
}

bool IsOfferedDataBitrate(int32_t bitsPerSecond)
{
    return std::find(std::begin(DataBitrates), std::end(DataBitrates), bitsPerSecond) != std::end(DataBitrates);
}
