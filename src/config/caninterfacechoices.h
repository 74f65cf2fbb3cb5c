// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The choices of the CAN interface dialog and how their list positions map to
// the stored codes. The hardware list is a table: a new kind of interface is
// one more row (and a channel count in GetCanChannelCount); SocketCAN
// interfaces follow as one row each, as the system has them.

#include "can/canmsg.h"
#include "config/cansettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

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

// One entry of the dialog's hardware list.
struct CanInterfaceChoice {
    TCanHardware code;
    QString name;          // the entry's text, also the configuration's CanName
    QString interfaceName; // the SocketCAN interface; empty for the other kinds
};

// The fixed kinds of the table, then "SocketCAN <name>" for each SocketCAN
// interface present; a SocketCAN interface of the current settings that is
// not present is listed too, so that opening the dialog loses nothing.
QList<CanInterfaceChoice> canInterfaceChoices(const std::vector<std::string> &socketCanInterfaces,
                                              const CanSettings &current);
// Position of the current settings in choices; 0 (loopback) when not listed.
int ChoiceIndex(const QList<CanInterfaceChoice> &choices, const CanSettings &current);

QStringList canBaudrateNames(); // position = bit-rate code 0 .. 10
// "Channel 1" .. "Channel <count>".
QStringList canChannelNames(int count);

// Position of a channel number (from 1) in a list of listLength channels; 0 when outside.
int ChannelToIndex(int channel, int listLength);
// Channel number of a list position; 1 when outside.
int IndexToChannel(int index, int listLength);
// The CAN FD data bit rates, "1 MBit/s" ..., in the order of DataBitrates.
QStringList canDataBitrateNames();
// Position of a data bit rate in bits per second; that of the default for one not offered.
int DataBitrateToIndex(int32_t bitsPerSecond);
// Bits per second of a position; the default outside the list.
int32_t IndexToDataBitrate(int index);

// Position of a bit-rate code; 2 (500 kBit/s) for an unknown code.
int BaudrateToIndex(int32_t baudrate);
int32_t IndexToBaudrate(int index);
