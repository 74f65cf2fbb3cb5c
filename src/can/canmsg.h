// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CAN frame record every part of the program passes around, by value.

#include <cstdint>
#include <cstring>

// The frame kinds besides the data frame share the last byte with the
// extended flag, so a classic frame costs what it always did.
#pragma pack(push, 1)
struct TCanMsg {
    uint32_t id = 0;         // 11 significant bits for a standard frame, 29 for an extended one;
                             // an error frame's error class bits (the SocketCAN classes)
    uint8_t dlc = 0;         // number of valid data bytes, 0 to 8; a remote frame's requested length;
                             // a CAN FD frame's DLC code, 0 to 15
    uint8_t data[8] = {};    // only the first dlc bytes are meaningful
    int64_t timestamp = 0;   // microseconds since the start of the measurement; 0 without a time manager
    bool ext : 1 = false;    // 29-bit identifier
    bool remote : 1 = false; // remote frame: a request without data
    bool error : 1 = false;  // error frame: id holds the classes, data the details
    bool fd : 1 = false;     // CAN FD frame (in a TCanFdMsg, or a stored message whose payload lies elsewhere)
    bool brs : 1 = false;    // CAN FD: the data phase ran at the data bit rate
    bool esi : 1 = false;    // CAN FD: the sender was error passive
};
#pragma pack(pop)

static_assert(sizeof(TCanMsg) == 22, "TCanMsg is a packed record of 22 bytes");

// Payload lengths of CAN FD frames: DLC codes 0-8 are bytes, 9-15 stand for 12, 16, 20, 24, 32, 48, 64.
constexpr uint8_t CanFdLength(uint8_t dlc)
{
    constexpr uint8_t lengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    return lengths[dlc & 15];
}

// The smallest DLC code whose length holds bytes (at most 64); 16 above 64.
constexpr uint8_t CanFdDlcOf(unsigned bytes)
{
    for (uint8_t dlc = 0; dlc < 16; ++dlc)
        if (CanFdLength(dlc) >= bytes)
            return dlc;
    return 16;
}

// A CAN FD frame: the classic record's fields and flags (fd set, dlc the DLC
// code; its data unused) and the whole payload.
struct TCanFdMsg {
    TCanMsg msg;
    uint8_t data[64] = {};  // the first CanFdLength(msg.dlc) bytes are meaningful

    uint8_t Length() const { return CanFdLength(msg.dlc); }
};

// The payload bytes a classic, remote or error frame carries (remote: none).
constexpr int ClassicLength(const TCanMsg &msg)
{
    return msg.remote ? 0 : (msg.dlc < 8 ? msg.dlc : 8);
}

// Hardware type numbers (TCanHardware).
enum TCanHardware : int32_t {
    hwPeakUsb = 0,
    hwPeakPci = 1,
    hwPeakPcCard = 2,
    hwLoopback = 3,
    hwSocketCan = 4,   // a SocketCAN network interface (Linux), named in the configuration
};
