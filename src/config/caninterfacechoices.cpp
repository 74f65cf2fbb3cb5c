// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/caninterfacechoices.h"

#include <iterator>

namespace {

// Must match the number of entries in canBaudrateNames, as both mappings below check their range
// against it.
constexpr int BaudrateCount = 11;
constexpr int DefaultBaudrate = 2;

} // namespace

// The table's four rows take positions 0 to 3, so SocketCAN interfaces start at 4 and the list is
// never empty.
QList<CanInterfaceChoice> canInterfaceChoices(const std::vector<std::string> &socketCanInterfaces,
                                              const CanSettings &current)
{
    QList<CanInterfaceChoice> choices;
    for (const CanHardwareChoice &choice : CanHardwareChoices)
        choices.append({choice.code, QString::fromLatin1(choice.name), {}});
    QStringList names;
    for (const std::string &name : socketCanInterfaces)
        names.append(QString::fromStdString(name));
    // An interface that is present is not listed twice, and an empty name adds no row.
    if (current.CanHardware == hwSocketCan && !current.CanInterface.isEmpty() && !names.contains(current.CanInterface))
        names.append(current.CanInterface);
    for (const QString &name : names)
        choices.append({hwSocketCan, QStringLiteral("SocketCAN ") + name, name});
    return choices;
}

// The hardware code alone decides for the fixed kinds; SocketCAN entries share one code, so the
// interface name must match too. With can0 and can1 present, settings for can1 give 5.
int ChoiceIndex(const QList<CanInterfaceChoice> &choices, const CanSettings &current)
{
    for (int index = 0; index < choices.size(); ++index) {
        const CanInterfaceChoice &choice = choices[index];
        if (choice.code == current.CanHardware &&
            (current.CanHardware != hwSocketCan || choice.interfaceName == current.CanInterface))
            return index;
    }
    return 0;
}

// The position is the stored code, so a rate inserted or moved here would change the meaning of
// saved configurations.
QStringList canBaudrateNames()
{
    return {QStringLiteral("1 MBit/s"),    QStringLiteral("800 kBit/s"),    QStringLiteral("500 kBit/s"),
            QStringLiteral("250 kBit/s"),  QStringLiteral("125 kBit/s"),    QStringLiteral("100 kBit/s"),
            QStringLiteral("83.333 kBit/s"), QStringLiteral("33.333 kBit/s"), QStringLiteral("20 kBit/s"),
            QStringLiteral("10 kBit/s"),   QStringLiteral("5 kBit/s")};
}

QStringList canChannelNames(int count)
{
    QStringList names;
    for (int channel = 1; channel <= count; ++channel)
        names.append(QStringLiteral("Channel %1").arg(channel));
    return names;
}

int ChannelToIndex(int channel, int listLength)
{
    // Channel 3 of 8 is position 2; channel 0 or 9 gives position 0.
    return channel >= 1 && channel <= listLength ? channel - 1 : 0;
}

int IndexToChannel(int index, int listLength)
{
    // The reverse: position 2 is channel 3. A list without a selection (-1) or without entries
    // gives channel 1.
    return index >= 0 && index < listLength ? index + 1 : 1;
}

int BaudrateToIndex(int32_t baudrate)
{
    return baudrate >= 0 && baudrate < BaudrateCount ? int(baudrate) : DefaultBaudrate;
}

int32_t IndexToBaudrate(int index)
{
    // Position and code are the same number, so only the range needs a check; -1 becomes 2.
    return index >= 0 && index < BaudrateCount ? index : DefaultBaudrate;
}

QStringList canDataBitrateNames()
{
    QStringList names;
    for (const int32_t bitrate : DataBitrates)
        names.append(QStringLiteral("%1 MBit/s").arg(bitrate / 1000000));
    return names;
}

int DataBitrateToIndex(int32_t bitsPerSecond)
{
    for (int index = 0; index < int(std::size(DataBitrates)); ++index)
        if (DataBitrates[index] == bitsPerSecond)
            return index;
    // Ends after one more call because the default, 2000000, is in DataBitrates at position 1. The
    // default must stay in that table, or this would call itself without end.
    return DataBitrateToIndex(CanSettings::DefaultDataBitrate);
}

int32_t IndexToDataBitrate(int index)
{
    // Position 3 gives 5000000; -1 or 5 gives the default 2000000.
    return index >= 0 && index < int(std::size(DataBitrates)) ? DataBitrates[index] : CanSettings::DefaultDataBitrate;
}
