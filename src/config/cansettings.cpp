// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/cansettings.h"

#include "config/configstore.h"

void saveCanKeys(ConfigStore &store, const CanSettings &can)
{
    store.SetValue(QStringLiteral("CAN/Hardware"), int(can.CanHardware));
    store.SetValue(QStringLiteral("CAN/Channel"), int(can.CanChannel));
    store.SetValue(QStringLiteral("CAN/Baudrate"), int(can.CanBaudrate));
    store.SetValue(QStringLiteral("CAN/Name"), can.CanName);
    if (!can.CanInterface.isEmpty())
        store.SetValue(QStringLiteral("CAN/Interface"), can.CanInterface);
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
    return can;
}
