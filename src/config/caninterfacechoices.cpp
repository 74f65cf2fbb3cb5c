#include "config/caninterfacechoices.h"

#include <iterator>

namespace {

constexpr int HardwareCount = int(std::size(CanHardwareChoices));
constexpr int BaudrateCount = 11;
constexpr int DefaultBaudrate = 2;

} // namespace

QStringList canHardwareNames()
{
    QStringList names;
    for (const CanHardwareChoice &choice : CanHardwareChoices)
        names.append(QString::fromLatin1(choice.name));
    return names;
}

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

int HardwareToIndex(int32_t hardware)
{
    for (int index = 0; index < HardwareCount; ++index) {
        if (CanHardwareChoices[index].code == hardware)
            return index;
    }
    return 0;
}

TCanHardware IndexToHardware(int index)
{
    return index >= 0 && index < HardwareCount ? CanHardwareChoices[index].code : hwPeakUsb;
}

int ChannelToIndex(int channel, int listLength)
{
    return channel >= 1 && channel <= listLength ? channel - 1 : 0;
}

int IndexToChannel(int index, int listLength)
{
    return index >= 0 && index < listLength ? index + 1 : 1;
}

int BaudrateToIndex(int32_t baudrate)
{
    return baudrate >= 0 && baudrate < BaudrateCount ? int(baudrate) : DefaultBaudrate;
}

int32_t IndexToBaudrate(int index)
{
    return index >= 0 && index < BaudrateCount ? index : DefaultBaudrate;
}
