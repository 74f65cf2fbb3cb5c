#pragma once
// The CAN frame record every part of the program passes around, by value.

#include <cstdint>

#pragma pack(push, 1)
struct TCanMsg {
    uint32_t id = 0;         // 11 significant bits for a standard frame, 29 for an extended one
    uint8_t dlc = 0;         // number of valid data bytes, 0 to 8
    uint8_t data[8] = {};    // only the first dlc bytes are meaningful
    int64_t timestamp = 0;   // microseconds since the start of the measurement; 0 without a time manager
    bool ext = false;        // 29-bit identifier
};
#pragma pack(pop)

static_assert(sizeof(TCanMsg) == 22, "TCanMsg is a packed record of 22 bytes");

// Hardware type numbers (TCanHardware).
enum TCanHardware : int32_t {
    hwPeakUsb = 0,
    hwPeakPci = 1,
    hwPeakPcCard = 2,
    hwLoopback = 3,
    hwSocketCan = 4,   // a SocketCAN network interface (Linux), named in the configuration
};
