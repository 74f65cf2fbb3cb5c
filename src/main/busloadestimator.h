// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Estimate of the bus load in percent: every frame adds its length on the bus
// in bits; each Update divides the bits counted since the last one by the bus
// capacity of the time in between.

#include "can/canmsg.h"

#include <cstdint>
#include <functional>

class TTimeManager;

class TBusloadEstimator final {
public:
    TBusloadEstimator();

    // Switches the estimation on (clears the count and load and starts the
    // interval now) or off (load 0).
    void SetRunning(bool Value);

    // Adds the length of one frame on the bus, running or not: 8 bits per data
    // byte, 11 or 29 identifier bits, 23 further bits of the frame, an estimate
    // of the stuff bits and 13 bits of trailer and inter-frame space.
    // A remote frame counts without data; an error frame (no frame of its own
    // on the bus: it cuts another) counts nothing.
    void AddMessage(const TCanMsg& Msg)
    {
        if (Msg.error)
            return;
        BitCount += m_frameBits[Msg.ext ? 1 : 0][Msg.remote ? 0 : Msg.dlc];
    }

    // Adds a CAN FD frame (dlc its DLC code): the arbitration phase, the
    // trailer and, without a bit-rate switch, the data phase at BitRate; with
    // one the data phase (ESI, DLC, data, stuff count, CRC and their stuff
    // bits) at DataBitRate.
    void AddFdMessage(const TCanMsg& Msg)
    {
        const TFdFrameBits& bits = m_fdFrameBits[Msg.ext ? 1 : 0][Msg.dlc & 15];
        BitCount += bits.nominal;
        if (Msg.brs)
            DataBitCount += bits.data;
        else
            BitCount += bits.data;
    }

    // Computes Load from the bits counted since the last update and starts a
    // new interval. Load is 0 without a clock and 0 for a bit rate of 0 or
    // below. When no whole millisecond has passed since the last update the
    // load stays as it was and the bits count into the next interval; when the
    // clock went back (another time manager) a new interval starts with load 0.
    void Update();

    int32_t BitRate = 500000;   // bits per second
    int32_t DataBitRate = 2000000; // bits per second of a CAN FD data phase with a bit-rate switch; 0 or below: BitRate
    uint64_t DataBitCount = 0;  // bits counted at DataBitRate since the last Update
    uint64_t BitCount = 0;      // bits counted since the last Update (64 bits: a long pause of the trace cannot wrap it)
    int64_t LastUpdateMs = 0;   // clock milliseconds of the last Update or of the start
    int32_t Load = 0;           // last computed load in percent, 0 to 100
    TTimeManager* TimeManager = nullptr; // the clock of the measurement; not owned

    // A clock that replaces the time manager's, in microseconds (for tests).
    std::function<int64_t()> TimeSource;

private:
    bool hasClock() const { return TimeSource || TimeManager; }
    int64_t nowMs() const;

    bool m_running = false;
    uint16_t m_frameBits[2][256]; // bits on the bus of a frame by [ext][dlc]
    struct TFdFrameBits {
        uint16_t nominal; // arbitration phase and trailer
        uint16_t data;    // data phase
    };
    TFdFrameBits m_fdFrameBits[2][16]; // by [ext][DLC code]
};
