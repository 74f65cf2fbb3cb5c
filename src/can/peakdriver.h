// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The driver for PEAK-System PCAN adapters on USB, PCI and PC Card (hardware
// types 0 to 2), through the PCAN-Basic library. Reception is event driven: the
// library signals RxEvent when frames arrive, the receive thread wakes and has
// the main thread run ReadMessages, so every event fires on the main thread.
//
// An adapter that keeps failing reads (unplugged) ends reception: after
// MaxConsecutiveReadErrors failed reads in a row the driver stops reading until
// the next Connect; transmitting and the measurement go on. A status message
// (bus light, heavy, off) is an answer of the adapter, not a failed read.

#include "can/autoresetevent.h"
#include "can/candriver.h"
#include "can/pcanbasic.h"
#include "timing/mainthreadworker.h"

#include <array>
#include <memory>
#include <string>

class TPeakDriver;

// The receive thread: waits for the driver's receive event (5 ms at a time, to
// notice a termination request) and hands ReadMessages to the main thread.
class TCanThread final {
public:
    explicit TCanThread(TPeakDriver *Driver);  // runs at once
    ~TCanThread();                              // Terminate()
    // Asks the thread to end and waits for it, serving a pending ReadMessages meanwhile.
    void Terminate();

    static constexpr int WaitTimeoutMs = 5;

private:
    void run(MainThreadWorker &worker);

    TPeakDriver *Driver;  // the owner; not owned
    MainThreadWorker m_worker;
};

class TPeakDriver : public TCanDriver {
public:
    // Throws std::runtime_error "Channel not supported by TPeakDriver" for a channel
    // outside 1 to 8 (USB, PCI) or 1 to 2 (PC Card), and "Hardware not supported by
    // TPeakDriver" for any other hardware type. PcanLibrary is loaded on Connect;
    // empty means the vendor's library.
    TPeakDriver(int32_t Hardware, int32_t Channel, const std::string &PcanLibrary = {});
    // Stops the receive thread, then disconnects.
    ~TPeakDriver() override;

    bool Connect() override;
    // Why the last Connect failed: the adapter library is missing (or not
    // PCAN-Basic), or no adapter answers on the channel.
    std::string ConnectError() const override { return m_connectError; }
    void Disconnect() override;
    // A classic data or remote frame; an error frame is refused.
    bool Transmit(const TCanMsg &Msg) override;
    // On a channel opened for CAN FD (SetFdMode before Connect); refused and
    // counted on a classic one.
    bool TransmitFd(const TCanFdMsg &Msg) override;
    bool FdCapable() const override { return m_fdOpen && IsConnected(); }
    bool BusOff() const override { return m_busOff; }
    uint64_t ErrorFrameCount() const override { return m_errorFrames; }
    uint64_t ErrorFramesOfClass(unsigned bit) const override
    {
        return bit < ErrorClassCount ? m_errorClassCounts[bit] : 0;
    }

    static int GetChannelCount(int32_t Hardware);
    // BTR0/BTR1 code of a bit-rate index; 500 kbit/s for an index outside 0 to 10.
    static TPCANBaudrate GetPcanBaudrate(int32_t Index);

    // Main thread: reads the receive queue empty and raises the events.
    void ReadMessages();

    TPCANHandle channelHandle() const { return ChannelHandle; }
    // Reception ended because the adapter kept failing reads; reset by Connect.
    bool ReceptionFailed() const override { return m_receptionFailed; }
    const TPcanBasic &library() const { return m_pcan; }

    static constexpr int MaxConsecutiveReadErrors = 32;  // failed reads in a row that end reception
    static constexpr int MaxFramesPerRead = 4096;        // reads of one ReadMessages; the rest follow at once
    static constexpr int MaxDrainReads = 65536;          // reads of the drain in Connect

private:
    // One read or write through the calls of the channel's mode (classic or CAN FD).
    TPCANStatus readMessage(TPCANMsgFD &message);
    TPCANStatus writeMessage(const TPCANMsgFD &message);
    // A successful read, or a status message: raises the events.
    void handleMessage(TPCANStatus status, const TPCANMsgFD &message);

    TPCANHandle ChannelHandle = 0;
    TPcanBasic m_pcan;
    TAutoResetEvent RxEvent;
    std::unique_ptr<TCanThread> RxThread;
    bool m_receptionFailed = false;
    std::string m_connectError;
    bool m_fdOpen = false;  // the channel was opened with CAN_InitializeFD
    bool m_busOff = false;
    uint64_t m_errorFrames = 0;
    std::array<uint64_t, ErrorClassCount> m_errorClassCounts{};
    TCanFdMsg m_fdIn;   // the CAN FD frame being raised
    TCanFdMsg m_fdOut;  // the CAN FD frame being sent

    friend class TCanThread;
};
