// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The driver for SocketCAN network interfaces on Linux (hardware type 4): any
// adapter the kernel drives (can0, can1, ...) and virtual vcan interfaces.
//
// The driver owns a CAN_RAW socket bound to one interface. Reception runs on
// the main thread through a socket notifier: every event must fire there
// anyway, and the kernel already queues the frames, so a thread of our own
// would only add a hand-over per wake-up. One wake-up reads up to
// MaxFramesPerRead frames (recvmmsg, no allocation per frame) and then lets
// the event loop have its turn.
//
// Time stamps: the kernel stamps each frame when it arrives; the driver moves
// that time onto the measurement's time base (the time manager's clock at the
// moment of reading, minus the frame's age), so a frame read late still
// carries the time it arrived.
//
// Error frames are counted, not delivered; a bus-off raises OnBusError(0) and
// is remembered for the measurement to report. A socket that fails or closes
// (the interface vanished) ends reception, as ReceptionFailed() tells.
//
// The bit rate is the interface's own, read from the kernel at Connect
// (setting it needs privileges: `ip link set can0 type can bitrate 500000`);
// an interface without one (vcan) reports the configured bit-rate index.

#include "can/candriver.h"
#include "can/socketcaninterfaces.h"

#include <functional>
#include <array>
#include <memory>
#include <string>

class QSocketNotifier;

class TSocketCanDriver : public TCanDriver {
public:
    // Opens the socket for Connect: a descriptor, or -1 with errno set. The
    // default opens a CAN_RAW socket bound to the interface; tests hand in one
    // end of a socket pair that carries struct can_frame records.
    using SocketOpener = std::function<int(const std::string &interfaceName)>;

    // Throws std::runtime_error "Hardware not supported by TSocketCanDriver" unless
    // Hardware is 4, then "Channel not supported by TSocketCanDriver" unless Channel is 1.
    TSocketCanDriver(int32_t Hardware, int32_t Channel, std::string InterfaceName,
                     SocketOpener opener = {});
    ~TSocketCanDriver() override;

    bool Connect() override;
    void Disconnect() override;
    bool Transmit(const TCanMsg &Msg) override;
    // On an interface that carries no CAN FD frames: false, counted in FdRefusedFrames.
    bool TransmitFd(const TCanFdMsg &Msg) override;
    bool FdCapable() const override { return m_fdCapable; }
    uint64_t ErrorFramesOfClass(unsigned bit) const override
    {
        return bit < ErrorClassCount ? m_errorClassCounts[bit] : 0;
    }
    // The data phase bit rate the kernel reports; 0 when unknown or classic.
    uint32_t DataBitRate() const { return m_dataBitRate; }
    uint32_t GetDataBitrate() const override { return m_dataBitRate; }
    // CAN FD as the system set the interface up: the CAN FD MTU and a data bit rate.
    bool FdMode() const override { return m_fdCapable && m_dataBitRate > 0; }
    uint32_t GetBaudrate() const override;
    bool ReceptionFailed() const override { return m_receptionFailed; }
    std::string ConnectError() const override { return m_connectError; }
    bool BusOff() const override { return m_busOff; }
    uint64_t ErrorFrameCount() const override { return m_errorFrames; }

    // What the kernel keeps of the controller: its state and its counters.
    using StateQuery = std::function<CanInterfaceControllerState(const std::string &interfaceName)>;
    // Replaces the kernel query (tests); the default is CanInterfaceState.
    void SetStateQuery(StateQuery query) { m_stateQuery = std::move(query); }
    // Asks the kernel again, when it reported a state at Connect: the counters
    // change with every error, and some controllers send no error frame for
    // every change of their state.
    void RefreshBusStatus() override;

    // Reads what the socket holds (at most MaxFramesPerRead frames) and raises
    // the events. Called by the notifier; tests without an event loop call it.
    void ReadMessages();

    const std::string &interfaceName() const { return m_interfaceName; }
    int descriptor() const { return m_fd; }

    // Opens a CAN_RAW socket bound to the interface, with kernel time stamps
    // and error frames on; -1 with errno set (ENODEV: no such interface,
    // ENETDOWN: the interface is down, EAFNOSUPPORT: no SocketCAN in the kernel).
    static int OpenRawSocket(const std::string &interfaceName);

    static constexpr int MaxFramesPerRead = 4096;  // per wake-up; the rest follow at the next
    static constexpr int BatchSize = 64;           // frames per recvmmsg call

private:
    void closeSocket();
    void stopReception();
    bool handleFrame(const void *frame, bool fd, int64_t kernelUs, int64_t realNowUs, int64_t baseNowUs);

    std::string m_interfaceName;
    SocketOpener m_opener;
    StateQuery m_stateQuery;
    bool m_kernelKnowsState = false;  // the kernel reported a state at Connect
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;  // null without a QCoreApplication
    uint32_t m_interfaceBitRate = 0;  // bits per second the kernel reports; 0 when unknown
    std::string m_connectError;       // why the last Connect failed
    bool m_receptionFailed = false;
    bool m_busOff = false;
    uint64_t m_errorFrames = 0;
    std::array<uint64_t, ErrorClassCount> m_errorClassCounts{};
    bool m_fdCapable = false;
    uint32_t m_dataBitRate = 0;
    struct Batch;
    std::unique_ptr<Batch> m_batch;   // receive buffers, allocated once at Connect
};
