// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The loopback interface (hardware type 3, "Loopback CAN"): every frame handed
// to Transmit comes straight back, first as transmitted, then as received, both
// inside the Transmit call. No hardware, one channel.
//
// A handler may transmit again from an event (a script answering every frame).
// That re-enters Transmit, so the driver bounds it: a Transmit nested deeper
// than MaxNesting, or beyond MaxFramesPerBurst frames since the outermost
// Transmit began, is refused like a frame the hardware rejects (false, no
// events). A handler that answers every frame therefore ends after a bounded
// chain instead of overflowing the stack or looping forever, while a script
// that answers one frame with a burst of 100,000 sends gets them all out.
// RefusedFrames() counts what was refused, so the user can be told.

#include "can/candriver.h"

class TLoopBackDriver : public TCanDriver {
public:
    // Throws std::runtime_error "Hardware not supported by TLoopBackDriver" unless
    // Hardware is 3, then "Channel not supported by TLoopBackDriver" unless Channel is 1.
    TLoopBackDriver(int32_t Hardware, int32_t Channel);
    ~TLoopBackDriver() override;

    bool Connect() override;
    void Disconnect() override;
    bool Transmit(const TCanMsg &Msg) override;
    // CAN FD frames come back as classic ones do, through the CAN FD events.
    bool TransmitFd(const TCanFdMsg &Msg) override;
    bool FdCapable() const override { return true; }

    static constexpr int MaxNesting = 16;            // Transmit calls inside each other's events
    static constexpr int MaxFramesPerBurst = 200000; // frames of one outermost Transmit, nested ones included

    uint64_t RefusedFrames() const override { return m_refused; }

private:
    // Counts the frame against the bounds; false when it is refused.
    bool admit();

    uint64_t m_refused = 0;
    int m_depth = 0;  // Transmit calls currently raising their events
    int m_burst = 0;  // frames looped back since the outermost Transmit began
};
