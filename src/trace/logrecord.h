// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One line of another tool's log file, as its reader understands it.

#include "can/canmsg.h"

#include <cstdint>
#include <string_view>

struct TLogRecord {
    TCanMsg msg;                 // timestamp not used; data bytes beyond dlc are 0; a CAN FD frame
                                 // (msg.fd, dlc its DLC code) holds its first 8 bytes here and all in fdData
    uint8_t fdData[64] = {};     // a CAN FD frame's payload; bytes beyond its length are 0
    int32_t direction = 1;       // 1 received, 0 transmitted
    int64_t timeUs = 0;          // the line's own time in microseconds (absolute or from the file's start)
    std::string_view channel;    // as the line writes it (interface name, channel or bus number), a view
                                 // into the line; empty where the format has none
    const char *unheld = nullptr; // an Unheld line's kind, plural ("bus status records"); static text
};

enum class TLogLine {
    Frame,   // a CAN frame the trace can hold: record filled
    Other,   // a header, comment or event: no frame
    Unheld,  // a record of a kind the trace does not hold (bus status): record.unheld names it; counted
    Bad,     // a line that does not parse
};
