// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words for an error frame's classes, as the trace and the logs show them.
//
//   CanErrorText(0x40) == "Error frame: bus off"

#include <cstdint>
#include <string>

// The error classes an error frame's id carries (the SocketCAN class bits).
enum TCanErrorClass : uint32_t {
    errTxTimeout = 0x001,
    errLostArbitration = 0x002,
    errController = 0x004,
    errProtocol = 0x008,
    errTransceiver = 0x010,
    errNoAck = 0x020,
    errBusOff = 0x040,
    errBusError = 0x080,
    errRestarted = 0x100,
    errCounters = 0x200,
    errClassMask = 0x3FF,
};

// The name of one class by its bit (0 for errTxTimeout); "" past the last.
const char *CanErrorClassName(unsigned bit);

// "Error frame" and, after a colon, the names of the classes set, comma-separated.
std::string CanErrorText(uint32_t classes);
