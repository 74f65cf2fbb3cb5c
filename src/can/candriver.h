// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The abstract CAN driver: opens a channel, transmits frames and reports
// received and transmitted frames through its events. Concrete drivers are
// TLoopBackDriver and TPeakDriver; pick one with CreateCanDriver.
//
// Events are raised synchronously on the main thread, only when assigned. The
// frame passed to an event belongs to the driver and is valid during the call.

#include "can/canmsg.h"
#include "timing/delegate.h"

#include <array>
#include <cstdint>
#include <string>

class TCanDriver;
class TTimeManager;

using TCanMsgEvent = TDelegate<void(TCanDriver *Sender, const TCanMsg &Msg)>;
// A CAN FD frame, received or transmitted.
using TCanFdMsgEvent = TDelegate<void(TCanDriver *Sender, const TCanFdMsg &Msg)>;
// Code 0: the controller reported bus off (the only code any driver raises).
using TCanErrorEvent = TDelegate<void(TCanDriver *Sender, int32_t Code)>;

// The state of the CAN controller as its error counters put it.
enum class TCanBusState : uint8_t {
    Unknown,      // the interface does not tell (a virtual one)
    ErrorActive,  // counters below 96: all is well
    ErrorWarning, // a counter reached 96
    ErrorPassive, // a counter reached 128: the controller sends no active error flags
    BusOff,       // the transmit counter passed 255: the controller has left the bus
};

// The controller's state with its error counters where the driver reports them.
struct TCanBusStatus {
    TCanBusState state = TCanBusState::Unknown;
    int16_t rxErrors = -1; // receive error counter; -1 when not reported
    int16_t txErrors = -1; // transmit error counter; -1 when not reported
    bool operator==(const TCanBusStatus &) const = default;
};

// The controller's state changed (not raised for a change of the counters alone).
using TCanBusStateEvent = TDelegate<void(TCanDriver *Sender, const TCanBusStatus &Status)>;

// An identifier a hardware driver refused to send because its frame format
// cannot hold it (a standard identifier above 7FF, an extended one above
// 1FFFFFFF), with how many frames it refused.
struct TUnsendableId {
    uint32_t id = 0;
    bool ext = false;
    uint64_t frames = 0;
};

class TCanDriver {
public:
    // Stores hardware type and channel; checks nothing (the concrete drivers do).
    TCanDriver(int32_t Hardware, int32_t Channel);
    // Disconnects if connected. A concrete driver disconnects in its own
    // destructor (the base cannot reach an override from here).
    virtual ~TCanDriver();
    TCanDriver(const TCanDriver &) = delete;
    TCanDriver &operator=(const TCanDriver &) = delete;

    // Stores the bit-rate index; on a connected driver a new index reconnects at once.
    virtual void SetBaudrate(int32_t Index);
    // Opens the channel (closing it first if open); false if the hardware refuses.
    virtual bool Connect();
    virtual void Disconnect();
    virtual bool IsConnected() const;
    // The driver gave up receiving (an adapter that keeps failing); Connect tries again.
    virtual bool ReceptionFailed() const { return false; }
    // Why the last Connect failed, for the user ("can0: No such device"); empty when unknown.
    virtual std::string ConnectError() const { return {}; }
    // The controller reported bus off during this connection.
    virtual bool BusOff() const { return false; }
    // The controller's state and counters as last reported; Unknown before Connect.
    const TCanBusStatus &BusStatus() const { return m_busStatus; }
    // Asks the interface for its state and counters where it can be asked
    // (the measurement does so twice a second); a changed state raises
    // OnBusStateChanged. Nothing for drivers that report changes themselves.
    virtual void RefreshBusStatus() {}
    // Error frames the bus reported during this connection (not traced).
    virtual uint64_t ErrorFrameCount() const { return 0; }
    // Error frames of one class (bit 0 to ErrorClassCount - 1 of TCanErrorClass) during this connection.
    static constexpr unsigned ErrorClassCount = 10;
    virtual uint64_t ErrorFramesOfClass(unsigned) const { return 0; }
    // Frames this driver refused to loop back since it was created (the
    // loopback's bound on answering); 0 for drivers that never refuse.
    virtual uint64_t RefusedFrames() const { return 0; }
    // Hands a frame to the bus; false (and no event) when not connected or refused.
    // A classic data frame, a remote frame (Msg.remote) or, on drivers that
    // can, an error frame.
    virtual bool Transmit(const TCanMsg &Msg);
    // Hands a CAN FD frame to the bus; false (and no event) when not connected,
    // refused, or when the interface carries no CAN FD frames (FdCapable).
    virtual bool TransmitFd(const TCanFdMsg &Msg);
    // The open interface carries CAN FD frames.
    virtual bool FdCapable() const { return false; }
    // Asks for CAN FD at the next Connect, the data phase at DataBitsPerSecond
    // (frames with a bit-rate switch). Drivers whose interface the system sets
    // up (SocketCAN) take its setting instead.
    void SetFdMode(bool Fd, uint32_t DataBitsPerSecond)
    {
        m_fdRequested = Fd;
        m_dataBitrate = DataBitsPerSecond;
    }
    bool FdRequested() const { return m_fdRequested; }
    // The interface runs CAN FD with a data phase bit rate of its own (asked
    // for, or set up so by the system).
    virtual bool FdMode() const { return m_fdRequested; }
    // Bits per second of the CAN FD data phase (as asked for, also when CAN FD
    // is off: the loopback carries CAN FD frames all the same); 0 when unknown.
    virtual uint32_t GetDataBitrate() const { return m_dataBitrate; }
    // CAN FD frames refused since the driver was created because the
    // interface carries none (told to the user at the stop).
    uint64_t FdRefusedFrames() const { return m_fdRefused; }

    // Frames refused since the driver was created because their identifier
    // does not fit their frame format: the bus would carry another identifier
    // than the trace shows. The first MaxUnsendableIds distinct identifiers
    // are kept, in the order they came; the count covers them all.
    static constexpr int MaxUnsendableIds = 32;
    uint64_t UnsendableFrames() const { return m_unsendableFrames; }
    int UnsendableIdCount() const { return m_unsendableIdCount; }
    const TUnsendableId &UnsendableId(int index) const { return m_unsendableIds[size_t(index)]; }
    // True for an identifier its frame format can hold.
    static bool IdFits(const TCanMsg &Msg) { return Msg.id <= (Msg.ext ? 0x1FFFFFFFu : 0x7FFu); } // MaxExtendedId, MaxStandardId
    // Bits per second of the bit-rate index; 0 for an index outside 0 to 10.
    virtual uint32_t GetBaudrate() const;
    // Time source of the frames' time stamps; not owned; nullptr detaches.
    virtual void SetTimeManager(TTimeManager *TimeManager);

    // Channels of a hardware type (class-level): 1 for every type.
    static int GetChannelCount(int32_t Hardware);
    // Bits per second of a bit-rate index; 0 outside 0 to 10.
    static uint32_t BitsPerSecond(int32_t Index);

    int32_t hardware() const { return Hardware; }
    uint8_t channel() const { return Channel; }
    int32_t baudrateIndex() const { return Baudrate; }
    TTimeManager *timeManager() const { return TimeManager; }

    TCanMsgEvent OnMsgReceived;     // each frame received from the bus
    TCanMsgEvent OnMsgTransmitted;  // each frame successfully handed to the bus
    TCanErrorEvent OnBusError;      // bus error status
    TCanFdMsgEvent OnFdMsgReceived;    // each CAN FD frame received from the bus
    TCanFdMsgEvent OnFdMsgTransmitted; // each CAN FD frame successfully handed to the bus
    TCanBusStateEvent OnBusStateChanged; // each change of the controller's state

    static constexpr int32_t DefaultBaudrate = 2;  // 500 kbit/s

protected:
    // Time stamp for a frame: the time manager's current time, 0 without one.
    int64_t currentTimestamp() const;
    // A hardware driver's check before it sends: false, and the frame counted,
    // for an identifier its frame format cannot hold. Allocates nothing.
    bool checkSendable(const TCanMsg &Msg);
    // The same for a CAN FD frame, whose DLC code must also be 0 to 15.
    bool checkSendable(const TCanFdMsg &Msg);
    void countFdRefused() { ++m_fdRefused; }
    // Takes the controller's status; a change of its state raises OnBusStateChanged.
    void setBusStatus(const TCanBusStatus &Status)
    {
        const bool changed = Status.state != m_busStatus.state;
        m_busStatus = Status;
        if (changed && OnBusStateChanged)
            OnBusStateChanged(this, m_busStatus);
    }

    bool Connected = false;                // channel is open
    int32_t Baudrate = DefaultBaudrate;    // bit-rate index
    int32_t Hardware;                      // TCanHardware value
    uint8_t Channel;                       // channel number, from 1
    TTimeManager *TimeManager = nullptr;   // not owned
    bool m_fdRequested = false;            // SetFdMode
    uint32_t m_dataBitrate = 0;            // bits per second of the CAN FD data phase asked for

private:
    std::array<TUnsendableId, MaxUnsendableIds> m_unsendableIds{};
    int m_unsendableIdCount = 0;
    uint64_t m_unsendableFrames = 0;
    uint64_t m_fdRefused = 0;
    TCanBusStatus m_busStatus;
};
