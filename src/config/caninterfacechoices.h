#pragma once
// The choices of the CAN interface dialog and how their list positions map to
// the stored codes. The hardware list is a table: a new kind of interface is
// one more row (and a channel count in GetCanChannelCount).

#include "can/canmsg.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct CanHardwareChoice {
    TCanHardware code;
    const char *name; // also the configuration's CanName
};

// In list order: loopback first, then the PEAK adapters.
inline constexpr CanHardwareChoice CanHardwareChoices[] = {
    {hwLoopback, "Loopback CAN"},
    {hwPeakUsb, "Peak CAN USB"},
    {hwPeakPci, "Peak CAN PCI"},
    {hwPeakPcCard, "Peak CAN PC Card"},
};

QStringList canHardwareNames();
QStringList canBaudrateNames(); // position = bit-rate code 0 .. 10
// "Channel 1" .. "Channel <count>".
QStringList canChannelNames(int count);

// Position of a hardware code in the list; 0 (loopback) for an unknown code.
int HardwareToIndex(int32_t hardware);
// Hardware code of a list position; PEAK USB for a position outside the list.
TCanHardware IndexToHardware(int index);
// Position of a channel number (from 1) in a list of listLength channels; 0 when outside.
int ChannelToIndex(int channel, int listLength);
// Channel number of a list position; 1 when outside.
int IndexToChannel(int index, int listLength);
// Position of a bit-rate code; 2 (500 kBit/s) for an unknown code.
int BaudrateToIndex(int32_t baudrate);
int32_t IndexToBaudrate(int index);
