// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/peakdriver.h"

#include <cstdio>

#include <stdexcept>

namespace {

// A read that returned a status message: the library answers with the bus state
// (light, heavy, off) as its status. The adapter answered, so it is no failed read.
bool isStatusMessage(TPCANStatus status, const TPCANMsg &message)
{
    return status != PCAN_ERROR_OK && message.MSGTYPE == PCAN_MESSAGE_STATUS;
}

} // namespace

// TCanThread

TCanThread::TCanThread(TPeakDriver *Driver) : Driver(Driver)
{
    m_worker.start(MainThreadWorker::Body::bind<&TCanThread::run>(this));
}

TCanThread::~TCanThread()
{
    Terminate();
}

void TCanThread::Terminate()
{
    m_worker.stopAndWait();
}

void TCanThread::run(MainThreadWorker &worker)
{
    while (!worker.stopRequested()) {
        const bool signalled = Driver->RxEvent.Wait(WaitTimeoutMs);
        if (worker.stopRequested())
            break;
        if (signalled)
            worker.callOnMainThread(MainThreadWorker::Call::bind<&TPeakDriver::ReadMessages>(Driver));
    }
}

// TPeakDriver

TPeakDriver::TPeakDriver(int32_t Hardware, int32_t Channel, const std::string &PcanLibrary)
    : TCanDriver(Hardware, Channel), m_pcan(PcanLibrary)
{
    TPCANHandle first;
    int channels;
    switch (Hardware) {
    case hwPeakUsb:
        first = PCAN_USBBUS1;
        channels = 8;
        break;
    case hwPeakPci:
        first = PCAN_PCIBUS1;
        channels = 8;
        break;
    case hwPeakPcCard:
        first = PCAN_PCCBUS1;
        channels = 2;
        break;
    default:
        throw std::runtime_error("Hardware not supported by TPeakDriver");
    }
    if (Channel < 1 || Channel > channels)
        throw std::runtime_error("Channel not supported by TPeakDriver");
    ChannelHandle = static_cast<TPCANHandle>(first + Channel - 1);
    RxThread = std::make_unique<TCanThread>(this);
}

TPeakDriver::~TPeakDriver()
{
    RxThread.reset();
    if (IsConnected())
        Disconnect();
}

int TPeakDriver::GetChannelCount(int32_t Hardware)
{
    switch (Hardware) {
    case hwPeakUsb:
    case hwPeakPci:
        return 8;
    case hwPeakPcCard:
        return 2;
    default:
        return 1;
    }
}

TPCANBaudrate TPeakDriver::GetPcanBaudrate(int32_t Index)
{
    static constexpr TPCANBaudrate codes[] = {
        PCAN_BAUD_1M,  PCAN_BAUD_800K, PCAN_BAUD_500K, PCAN_BAUD_250K, PCAN_BAUD_125K, PCAN_BAUD_100K,
        PCAN_BAUD_83K, PCAN_BAUD_33K,  PCAN_BAUD_20K,  PCAN_BAUD_10K,  PCAN_BAUD_5K,
    };
    if (Index < 0 || Index > 10)
        return PCAN_BAUD_500K;
    return codes[Index];
}

bool TPeakDriver::Connect()
{
    if (IsConnected())
        Disconnect();
    m_connectError.clear();
    auto statusText = [](TPCANStatus status) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", unsigned(status));
        return std::string(text);
    };
    if (!m_pcan.Load()) {
        m_connectError = "The PEAK adapter library " + m_pcan.LibraryPath() + " cannot be used (" + m_pcan.LoadError()
                         + "); PEAK's PCAN-Basic library for Linux and the adapter's driver must be installed";
        return false;
    }
    if (const TPCANStatus status = m_pcan.CAN_Initialize(ChannelHandle, GetPcanBaudrate(Baudrate), 0, 0, 0);
        status != PCAN_ERROR_OK) {
        m_connectError = "No PEAK adapter answers on this channel (PCAN-Basic status " + statusText(status)
                         + "): is the adapter plugged in, its driver loaded and the channel free of other programs?";
        return false;
    }

    // Throw away what waited in the queue before the measurement. An adapter that
    // keeps failing reads must not hold the main thread here.
    TPCANTimestamp timestamp;
    int errors = 0;
    for (int reads = 0; reads < MaxDrainReads; ++reads) {
        TPCANMsg message;
        const TPCANStatus status = m_pcan.CAN_Read(ChannelHandle, message, &timestamp);
        if (status & PCAN_ERROR_QRCVEMPTY)
            break;
        errors = status == PCAN_ERROR_OK || isStatusMessage(status, message) ? 0 : errors + 1;
        if (errors >= MaxConsecutiveReadErrors)
            break;
    }

    if (const TPCANStatus status = m_pcan.InstallReceiveEvent(ChannelHandle, RxEvent); status != PCAN_ERROR_OK) {
        m_pcan.CAN_Uninitialize(ChannelHandle);  // leave no channel open behind a failed connect
        m_connectError = "The PEAK adapter's receive event cannot be set up (PCAN-Basic status " + statusText(status) + ")";
        return false;
    }
    m_pcan.CAN_Reset(ChannelHandle);
    m_receptionFailed = false;
    Connected = true;
    return true;
}

void TPeakDriver::Disconnect()
{
    if (!IsConnected())
        return;
    m_pcan.RemoveReceiveEvent(ChannelHandle, RxEvent);
    m_pcan.CAN_Uninitialize(ChannelHandle);
    Connected = false;
}

bool TPeakDriver::Transmit(const TCanMsg &Msg)
{
    TCanMsg msg = Msg;
    if (!IsConnected() || !checkSendable(msg))
        return false;
    TPCANMsg out;
    out.ID = msg.id;
    out.MSGTYPE = msg.ext ? PCAN_MESSAGE_EXTENDED : PCAN_MESSAGE_STANDARD;
    out.LEN = msg.dlc;
    for (int i = 0; i < msg.dlc && i < 8; ++i)
        out.DATA[i] = msg.data[i];
    const TPCANStatus status = m_pcan.CAN_Write(ChannelHandle, out);
    for (int i = msg.dlc; i < 8; ++i)
        msg.data[i] = 0;
    msg.timestamp = currentTimestamp();  // after the write has returned
    if (status != PCAN_ERROR_OK)
        return false;
    if (OnMsgTransmitted)
        OnMsgTransmitted(this, msg);
    return true;
}

void TPeakDriver::ReadMessages()
{
    if (!IsConnected() || m_receptionFailed)
        return;  // a late hand-over after Disconnect, or an adapter given up on
    int errors = 0;
    for (int reads = 0; reads < MaxFramesPerRead; ++reads) {
        TPCANMsg message;
        TPCANTimestamp timestamp;
        const TPCANStatus status = m_pcan.CAN_Read(ChannelHandle, message, &timestamp);
        if (status & PCAN_ERROR_QRCVEMPTY)
            return;
        if (status == PCAN_ERROR_OK) {
            errors = 0;
            if (message.MSGTYPE != PCAN_MESSAGE_STANDARD && message.MSGTYPE != PCAN_MESSAGE_EXTENDED)
                continue;  // remote frames and status messages
            TCanMsg msg;  // all data bytes 0
            msg.id = message.ID;
            msg.ext = message.MSGTYPE == PCAN_MESSAGE_EXTENDED;
            msg.dlc = message.LEN;
            for (int i = 0; i < message.LEN && i < 8; ++i)
                msg.data[i] = message.DATA[i];
            msg.timestamp = currentTimestamp();
            if (OnMsgReceived)
                OnMsgReceived(this, msg);
        } else if (isStatusMessage(status, message)) {
            errors = 0;
            if (status == PCAN_ERROR_BUSOFF && OnBusError)
                OnBusError(this, 0);
        } else {
            if (++errors >= MaxConsecutiveReadErrors) {
                // The adapter is gone: stop reading and stop waking for it.
                m_receptionFailed = true;
                m_pcan.RemoveReceiveEvent(ChannelHandle, RxEvent);
                return;
            }
        }
        if (!IsConnected())
            return;  // a handler disconnected the driver
    }
    RxEvent.Set();  // more frames wait: come back after the main thread has had its turn
}
