// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A classic frame for the plot tests: identifier, time stamp and data bytes.

#include "can/canmsg.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

inline TCanMsg plotFrame(uint32_t id, int64_t timeUs, std::initializer_list<uint8_t> bytes)
{
    TCanMsg msg;
    msg.id = id;
    msg.timestamp = timeUs;
    msg.dlc = uint8_t(bytes.size());
    std::copy(bytes.begin(), bytes.end(), msg.data);
    return msg;
}
