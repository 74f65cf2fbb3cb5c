// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/peakdriver.h"

#include "can/canerrortext.h"
#include "can/pcanfdbitrate.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include <stdexcept>

namespace {

// A read that returned a status message: the library answers with the bus state
// (light, heavy, passive, off) as its status. The adapter answered, so it is no failed read.
bool isStatusMessage(TPCANStatus status, TPCANMessageType type)
{
    // Both halves are needed: a status message that comes with success is already accepted by the
    // callers' test for PCAN_ERROR_OK, and an error without the type bit is a failed read.
    return status != PCAN_ERROR_OK && (type & PCAN_MESSAGE_STATUS);
}

// The controller's state a status message reports by its status bits.
TCanBusState statusBusState(TPCANStatus bits)
{
    // Tested from the most to the least severe, as several bits may be set at once: 0x40008 is
    // ErrorPassive, not ErrorWarning.
    if (bits & PCAN_ERROR_BUSOFF)
        return TCanBusState::BusOff;
    if (bits & PCAN_ERROR_BUSPASSIVE)
        return TCanBusState::ErrorPassive;
    if (bits & (PCAN_ERROR_BUSWARNING | PCAN_ERROR_BUSLIGHT))
        return TCanBusState::ErrorWarning;
    return TCanBusState::ErrorActive;
}

std::string statusText(TPCANStatus status)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(status));
    return text;
}

} // namespace

// TCanThread

TCanThread::TCanThread(TPeakDriver *Driver) : Driver(Driver)
{
    // The thread runs from here until Terminate, also while the driver is not connected.
    m_worker.start(MainThreadWorker::Body::bind<&TCanThread::run>(this));
}

TCanThread::~TCanThread()
{
    // The worker must have ended before this object goes, since run uses it.
    Terminate();
}

void TCanThread::Terminate()
{
    m_worker.stopAndWait();
}

void TCanThread::run(MainThreadWorker &worker)
{
    // The thread only waits; the reading itself happens in ReadMessages on the main thread, so the
    // library's receive calls and the event handlers need no lock against the thread. The timeout
    // bounds how long a stop request can go unnoticed.
    while (!worker.stopRequested()) {
        const bool signalled = Driver->RxEvent.Wait(WaitTimeoutMs);
        // A stop may have been requested during the wait; nothing more is handed to the main
        // thread then.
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
    // Channels count from 1, so USB channel 3 gets handle 0x51 + 3 - 1 = 0x53.
    if (Channel < 1 || Channel > channels)
        throw std::runtime_error("Channel not supported by TPeakDriver");
    ChannelHandle = static_cast<TPCANHandle>(first + Channel - 1);
    // Started last, when the handle is valid and no check can throw any more.
    RxThread = std::make_unique<TCanThread>(this);
}

TPeakDriver::~TPeakDriver()
{
    // The thread uses RxEvent and calls back into this driver, so it is stopped before the channel
    // is closed and the members are destroyed.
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
    // The same fallback as in PcanFdBitrate, so a bad index opens at 500 kbit/s with either kind
    // of channel.
    if (Index < 0 || Index > 10)
        return PCAN_BAUD_500K;
    return codes[Index];
}

bool TPeakDriver::Connect()
{
    // Connecting again reopens the channel, so changed settings such as the bit rate take effect.
    if (IsConnected())
        Disconnect();
    m_connectError.clear();
    if (!m_pcan.Load()) {
        m_connectError = "The PEAK adapter library " + m_pcan.LibraryPath() + " cannot be used (" + m_pcan.LoadError()
                         + "); PEAK's PCAN-Basic library for Linux and the adapter's driver must be installed";
        return false;
    }
    // Kept for the life of the channel: readMessage and writeMessage choose their library calls by
    // it, and these must match the call that opened the channel.
    m_fdOpen = FdRequested();
    TPCANStatus status;
    if (m_fdOpen) {
        if (!m_pcan.HasFd()) {
            m_connectError = "The PEAK adapter library " + m_pcan.LibraryPath()
                             + " has no CAN FD calls (CAN_InitializeFD, CAN_ReadFD, CAN_WriteFD); CAN FD needs a "
                               "PCAN-Basic library that has them";
            return false;
        }
        // An empty text can only come from the data rate, because each nominal rate in the table
        // has an exact timing.
        const std::string bitrate = PcanFdBitrate(Baudrate, GetDataBitrate());
        if (bitrate.empty()) {
            m_connectError = "The PEAK adapter has no bit timing for a CAN FD data phase of "
                             + std::to_string(GetDataBitrate()) + " bits/sec";
            return false;
        }
        status = m_pcan.CAN_InitializeFD(ChannelHandle, bitrate);
    } else {
        status = m_pcan.CAN_Initialize(ChannelHandle, GetPcanBaudrate(Baudrate), 0, 0, 0);
    }
    if (status != PCAN_ERROR_OK) {
        m_connectError = "No PEAK adapter answers on this channel (PCAN-Basic status " + statusText(status)
                         + "): is the adapter plugged in, its driver loaded and the channel free of other programs?";
        return false;
    }

    // Throw away what waited in the queue before the measurement. An adapter that
    // keeps failing reads must not hold the main thread here.
    int errors = 0;
    // The loop ends at an empty queue, after too many failed reads in a row, or at MaxDrainReads
    // on a bus that fills the queue as fast as it is emptied.
    for (int reads = 0; reads < MaxDrainReads; ++reads) {
        TPCANMsgFD message;
        const TPCANStatus read = readMessage(message);
        // Tested as a bit, since other status bits may be set along with it.
        if (read & PCAN_ERROR_QRCVEMPTY)
            break;
        // A good read or a status message sets the count back to 0, so only an unbroken run of
        // failures ends the loop.
        errors = read == PCAN_ERROR_OK || isStatusMessage(read, message.MSGTYPE) ? 0 : errors + 1;
        if (errors >= MaxConsecutiveReadErrors)
            break;
    }

    if (const TPCANStatus event = m_pcan.InstallReceiveEvent(ChannelHandle, RxEvent); event != PCAN_ERROR_OK) {
        m_pcan.CAN_Uninitialize(ChannelHandle);  // leave no channel open behind a failed connect
        m_connectError = "The PEAK adapter's receive event cannot be set up (PCAN-Basic status " + statusText(event) + ")";
        return false;
    }
    // Clears the channel's queues once more, for frames that came in while the event was being set
    // up.
    m_pcan.CAN_Reset(ChannelHandle);
    // The flags and counters start afresh with each connection; without this, an adapter given up
    // on earlier would stay unread after reconnecting.
    m_receptionFailed = false;
    m_busOff = false;
    m_errorFrames = 0;
    m_errorClassCounts = {};
    Connected = true;
    // A channel just opened is error active; status messages tell every change.
    setBusStatus({TCanBusState::ErrorActive, -1, -1});
    return true;
}

// Gives both kinds of channel one record, so the callers need not know which call was used. On a
// classic channel DLC holds the plain length and the bytes of DATA past the first eight stay 0.
TPCANStatus TPeakDriver::readMessage(TPCANMsgFD &message)
{
    if (m_fdOpen) {
        TPCANTimestampFD timestamp = 0;
        return m_pcan.CAN_ReadFD(ChannelHandle, message, &timestamp);
    }
    TPCANMsg classic;
    TPCANTimestamp timestamp;
    // The fields are copied whatever the status is, because a status message arrives with a
    // non-zero status and is recognised by its MSGTYPE.
    const TPCANStatus status = m_pcan.CAN_Read(ChannelHandle, classic, &timestamp);
    message.ID = classic.ID;
    message.MSGTYPE = classic.MSGTYPE;
    message.DLC = classic.LEN;
    std::memcpy(message.DATA, classic.DATA, sizeof classic.DATA);
    return status;
}

// The counterpart of readMessage. On a classic channel only eight data bytes are passed on, so the
// caller must not hand over a CAN FD frame there.
TPCANStatus TPeakDriver::writeMessage(const TPCANMsgFD &message)
{
    if (m_fdOpen)
        return m_pcan.CAN_WriteFD(ChannelHandle, message);
    TPCANMsg classic;
    classic.ID = message.ID;
    classic.MSGTYPE = message.MSGTYPE;
    classic.LEN = message.DLC;
    std::memcpy(classic.DATA, message.DATA, sizeof classic.DATA);
    return m_pcan.CAN_Write(ChannelHandle, classic);
}

void TPeakDriver::Disconnect()
{
    if (!IsConnected())
        return;
    // The event is detached first, because uninitializing closes the descriptor it waits on.
    m_pcan.RemoveReceiveEvent(ChannelHandle, RxEvent);
    m_pcan.CAN_Uninitialize(ChannelHandle);
    Connected = false;
}

bool TPeakDriver::Transmit(const TCanMsg &Msg)
{
    // A copy, so that the clearing and time stamp below do not touch the caller's frame.
    TCanMsg msg = Msg;
    if (!IsConnected() || msg.error || !checkSendable(msg))
        return false;  // an error frame is the controller's to send
    TPCANMsgFD out;
    out.ID = msg.id;
    out.MSGTYPE = (msg.ext ? PCAN_MESSAGE_EXTENDED : PCAN_MESSAGE_STANDARD) | (msg.remote ? PCAN_MESSAGE_RTR : 0);
    out.DLC = msg.dlc;
    // 0 for a remote frame, whose DLC still goes out as the requested length.
    const int length = ClassicLength(msg);
    std::memcpy(out.DATA, msg.data, size_t(length));
    const TPCANStatus status = writeMessage(out);
    // The transmitted event shows zeros past the payload, not leftovers from the caller; for a
    // remote frame all eight bytes are cleared.
    for (int i = length; i < 8; ++i)
        msg.data[i] = 0;
    msg.timestamp = currentTimestamp();  // after the write has returned
    if (status != PCAN_ERROR_OK)
        return false;
    if (OnMsgTransmitted)
        OnMsgTransmitted(this, msg);
    return true;
}

bool TPeakDriver::TransmitFd(const TCanFdMsg &Msg)
{
    // The order matters: remote and error frames are turned away before the base class sees them,
    // so they do not reach its count of refused frames.
    if (Msg.msg.remote || Msg.msg.error || !TCanDriver::TransmitFd(Msg) || !checkSendable(Msg))
        return false;  // no CAN FD form, not connected, a classic channel (counted), or a frame no bus can carry
    TCanFdMsg &msg = m_fdOut;
    msg = Msg;
    TPCANMsgFD out;
    out.ID = msg.msg.id;
    out.MSGTYPE = PCAN_MESSAGE_FD | (msg.msg.ext ? PCAN_MESSAGE_EXTENDED : 0) | (msg.msg.brs ? PCAN_MESSAGE_BRS : 0);
    out.DLC = msg.msg.dlc;
    const uint8_t length = msg.Length();
    std::memcpy(out.DATA, msg.data, length);
    const TPCANStatus status = m_pcan.CAN_WriteFD(ChannelHandle, out);
    // DLC code 9 means 12 bytes, so bytes 12 to 63 are cleared here.
    std::memset(msg.data + length, 0, sizeof msg.data - length);
    // The classic record inside carries the first eight bytes too, for handlers that look only at
    // msg.
    std::memcpy(msg.msg.data, msg.data, 8);
    msg.msg.esi = false;  // the controller sets it when it is error passive
    msg.msg.timestamp = currentTimestamp();
    if (status != PCAN_ERROR_OK)
        return false;
    if (OnFdMsgTransmitted)
        OnFdMsgTransmitted(this, msg);
    return true;
}

void TPeakDriver::handleMessage(TPCANStatus status, const TPCANMsgFD &message)
{
    // Comes before the status check below, since a status message usually arrives with a status
    // other than success.
    if (message.MSGTYPE & PCAN_MESSAGE_STATUS) {
        // The state is the status a read answers, or with success the bits in the data.
        const TCanBusState state = statusBusState(status != PCAN_ERROR_OK ? status : message.DATA[3]);
        // OnBusError is raised once per connection: m_busOff is set before the handler runs and is
        // cleared again only in Connect.
        if (state == TCanBusState::BusOff && !m_busOff) {
            m_busOff = true;
            if (OnBusError)
                OnBusError(this, 0);
        }
        setBusStatus({state, -1, -1});
        return;
    }
    if (status != PCAN_ERROR_OK)
        return;
    const int64_t timestamp = currentTimestamp();
    const bool ext = (message.MSGTYPE & PCAN_MESSAGE_EXTENDED) != 0;
    const uint32_t id = message.ID;
    if (message.MSGTYPE & PCAN_MESSAGE_ERRFRAME) {
        // An error the controller saw on the bus (bit, form, stuff, ...): a protocol violation.
        ++m_errorFrames;
        // The counters are indexed by bit position: errProtocol is 0x008, so its count is at index
        // 3.
        ++m_errorClassCounts[size_t(std::countr_zero(uint32_t(errProtocol)))];
        TCanMsg msg;
        msg.error = true;
        msg.id = errProtocol;
        msg.dlc = 8;
        std::memcpy(msg.data, message.DATA, 8);
        msg.timestamp = timestamp;
        if (OnMsgReceived)
            OnMsgReceived(this, msg);
        return;
    }
    if (message.MSGTYPE & PCAN_MESSAGE_FD) {
        TCanFdMsg &msg = m_fdIn;
        // The record is reused from frame to frame, so it is reset first and no flag of the
        // previous frame survives.
        msg.msg = TCanMsg{};
        msg.msg.fd = true;
        msg.msg.ext = ext;
        msg.msg.id = id;
        // Held at 15 because CanFdLength looks only at the low four bits: a code of 16 would
        // otherwise read as length 0.
        msg.msg.dlc = message.DLC < 16 ? message.DLC : 15;
        msg.msg.brs = (message.MSGTYPE & PCAN_MESSAGE_BRS) != 0;
        msg.msg.esi = (message.MSGTYPE & PCAN_MESSAGE_ESI) != 0;
        msg.msg.timestamp = timestamp;
        const uint8_t length = msg.Length();
        std::memcpy(msg.data, message.DATA, length);
        std::memset(msg.data + length, 0, sizeof msg.data - length);
        std::memcpy(msg.msg.data, msg.data, 8);
        if (OnFdMsgReceived)
            OnFdMsgReceived(this, msg);
        return;
    }
    TCanMsg msg;  // all data bytes 0
    msg.id = id;
    msg.ext = ext;
    // Bounds the copy below to the eight bytes of msg.data.
    msg.dlc = message.DLC < 8 ? message.DLC : 8;
    msg.remote = (message.MSGTYPE & PCAN_MESSAGE_RTR) != 0;
    // A remote frame keeps its DLC as the requested length, but its data stays zero.
    if (!msg.remote)
        std::memcpy(msg.data, message.DATA, msg.dlc);
    msg.timestamp = timestamp;
    if (OnMsgReceived)
        OnMsgReceived(this, msg);
}

void TPeakDriver::ReadMessages()
{
    if (!IsConnected() || m_receptionFailed)
        return;  // a late hand-over after Disconnect, or an adapter given up on
    int errors = 0;
    // The bound lets the main thread return to its other work on a busy bus; the event set after
    // the loop continues the reading.
    for (int reads = 0; reads < MaxFramesPerRead; ++reads) {
        TPCANMsgFD message;
        const TPCANStatus status = readMessage(message);
        if (status & PCAN_ERROR_QRCVEMPTY)
            return;
        // Only failures in a row count, so an occasional failed read does not end reception.
        if (status == PCAN_ERROR_OK || isStatusMessage(status, message.MSGTYPE)) {
            errors = 0;
            handleMessage(status, message);
        } else if (++errors >= MaxConsecutiveReadErrors) {
            // The adapter is gone: stop reading and stop waking for it.
            m_receptionFailed = true;
            m_pcan.RemoveReceiveEvent(ChannelHandle, RxEvent);
            return;
        }
        // Checked after each message, because the next read would otherwise use a closed channel.
        if (!IsConnected())
            return;  // a handler disconnected the driver
    }
    RxEvent.Set();  // more frames wait: come back after the main thread has had its turn
}
