// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/socketcandriver.h"

#include "can/canerrortext.h"

#include "can/socketcaninterfaces.h"
#include "timing/timemanager.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace {

// The kernel's controller state (enum can_state) as ours.
TCanBusStatus kernelBusStatus(const CanInterfaceControllerState &kernel)
{
    TCanBusStatus status;
    // Without a kernel report the status stays as constructed, and RefreshBusStatus recognises its
    // Unknown state and leaves the stored status alone.
    if (!kernel.known)
        return status;
    switch (kernel.state) {
    case CAN_STATE_ERROR_ACTIVE: status.state = TCanBusState::ErrorActive; break;
    case CAN_STATE_ERROR_WARNING: status.state = TCanBusState::ErrorWarning; break;
    case CAN_STATE_ERROR_PASSIVE: status.state = TCanBusState::ErrorPassive; break;
    case CAN_STATE_BUS_OFF: status.state = TCanBusState::BusOff; break;
    default: return status; // stopped or sleeping: no state of the bus
    }
    // Counters are copied only along with a recognised state, so a stopped or sleeping controller
    // yields neither.
    status.rxErrors = int16_t(kernel.rxErrors);
    status.txErrors = int16_t(kernel.txErrors);
    return status;
}

// What an error frame says of the controller: bus off, a restart, the
// controller's warning and passive bits (CAN_ERR_CRTL, data[1]) and, where
// the kernel adds them, the counters (CAN_ERR_CNT: data[6] transmit, data[7] receive).
TCanBusStatus errorFrameBusStatus(TCanBusStatus status, canid_t id, const uint8_t *data)
{
    // The status comes in by value as the previous one, so whatever this frame does not mention is
    // carried over. Counters are taken independently of the state: a frame with only CAN_ERR_CNT
    // changes the counters and keeps the state.
    if (id & CAN_ERR_CNT) {
        status.txErrors = data[6];
        status.rxErrors = data[7];
    }
    // Bus off outranks the other bits, so a frame that also carries controller bits still ends as
    // BusOff.
    if (id & CAN_ERR_BUSOFF) {
        status.state = TCanBusState::BusOff;
    } else if (id & CAN_ERR_RESTARTED) {
        status.state = TCanBusState::ErrorActive;
    } else if (id & CAN_ERR_CRTL) {
        const uint8_t controller = data[1];
        // The worse state is tested first, because receive and transmit side report separately:
        // RX_WARNING together with TX_PASSIVE gives ErrorPassive.
        if (controller & (CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE))
            status.state = TCanBusState::ErrorPassive;
        else if (controller & (CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING))
            status.state = TCanBusState::ErrorWarning;
        else if (controller & CAN_ERR_CRTL_ACTIVE)
            status.state = TCanBusState::ErrorActive;
    }
    return status;
}

int64_t realtimeNowUs()
{
    // This must be the clock behind SO_TIMESTAMP, since handleFrame subtracts the two to get a
    // frame's age. 12 s and 345678901 ns give 12345678 us.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The kernel's receive time of a message in microseconds of the real-time
// clock; -1 when the message carries none.
int64_t kernelTimestampUs(const msghdr &header)
{
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(const_cast<msghdr *>(&header), c)) {
        // The length check makes sure a whole timeval is present before it is copied out.
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP && c->cmsg_len >= CMSG_LEN(sizeof(timeval))) {
            timeval stamp;
            // Copied rather than read through a cast, as CMSG_DATA is not guaranteed to be aligned
            // for a timeval.
            std::memcpy(&stamp, CMSG_DATA(c), sizeof(stamp));
            return int64_t(stamp.tv_sec) * 1000000 + stamp.tv_usec;
        }
    }
    return -1;
}

} // namespace

// Receive buffers for one recvmmsg call. Index i ties the arrays together: headers[i] points to
// vectors[i] and controls[i], and vectors[i] points to frames[i], so the struct must not move
// during a call. Disconnect leaves it allocated, which keeps the reference held by ReadMessages
// valid when a handler disconnects in the middle of a batch.
struct TSocketCanDriver::Batch {
    canfd_frame frames[BatchSize];  // classic frames take the first CAN_MTU bytes
    iovec vectors[BatchSize];
    // Room for the time stamp message plus 64 spare bytes, aligned because the kernel writes
    // cmsghdr records into it.
    alignas(cmsghdr) char controls[BatchSize][CMSG_SPACE(sizeof(timeval)) + 64];
    mmsghdr headers[BatchSize];
    TCanFdMsg fdMsg;  // the CAN FD frame handed to the event
};

TSocketCanDriver::TSocketCanDriver(int32_t Hardware, int32_t Channel, std::string InterfaceName,
                                   SocketOpener opener)
    : TCanDriver(Hardware, Channel), m_interfaceName(std::move(InterfaceName)), m_opener(std::move(opener))
{
    if (Hardware != hwSocketCan)
        throw std::runtime_error("Hardware not supported by TSocketCanDriver");
    if (Channel != 1)
        throw std::runtime_error("Channel not supported by TSocketCanDriver");
    // An empty std::function would throw when Connect calls it, so the default opener takes its
    // place.
    if (!m_opener)
        m_opener = &TSocketCanDriver::OpenRawSocket;
    m_stateQuery = &CanInterfaceState;
}

void TSocketCanDriver::RefreshBusStatus()
{
    // If the kernel knew no state at Connect, the status comes from error frames alone and a query
    // must not replace it.
    if (!IsConnected() || !m_kernelKnowsState)
        return;
    const TCanBusStatus status = kernelBusStatus(m_stateQuery(m_interfaceName));
    if (status.state != TCanBusState::Unknown) // a stopped controller keeps the state it had
        setBusStatus(status);
}

TSocketCanDriver::~TSocketCanDriver()
{
    // The socket has to be closed here: once the base destructor runs, a virtual call no longer
    // reaches this class.
    if (IsConnected())
        Disconnect();
}

int TSocketCanDriver::OpenRawSocket(const std::string &interfaceName)
{
    const int fd = socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0)
        return -1;  // EAFNOSUPPORT without SocketCAN in the kernel
    // The error code is passed by value before close runs, because close may overwrite errno,
    // which Connect turns into its message.
    const auto fail = [fd](int error) {
        close(fd);
        errno = error;
        return -1;
    };
    // IFNAMSIZ counts the terminating null, so a name of exactly that size is already too long.
    if (interfaceName.empty() || interfaceName.size() >= IFNAMSIZ)
        return fail(ENODEV);
    const unsigned index = if_nametoindex(interfaceName.c_str());
    if (index == 0)
        return fail(ENODEV);
    // Binding to an interface that is down succeeds, yet nothing would arrive.
    if (!CanInterfaceIsUp(interfaceName))
        return fail(ENETDOWN);
    // A raw CAN socket delivers no error frames by default; this mask asks for every class. The
    // counters, bus-off detection and status updates in handleFrame depend on it.
    const can_err_mask_t errors = CAN_ERR_MASK;
    setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errors, sizeof(errors));
    sockaddr_can address{};
    address.can_family = AF_CAN;
    address.can_ifindex = int(index);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
        return fail(errno);
    return fd;
}

bool TSocketCanDriver::Connect()
{
    if (IsConnected())
        Disconnect();
    m_connectError.clear();
    // A custom opener must set errno on failure too, as the error text is built from it. The
    // driver owns the returned descriptor and closes it in closeSocket.
    const int fd = m_opener(m_interfaceName);
    if (fd < 0) {
        m_connectError = m_interfaceName + ": " + std::strerror(errno);
        return false;
    }
    m_fd = fd;
    const int on = 1;
    // Makes the kernel attach the SCM_TIMESTAMP message that kernelTimestampUs looks for. A frame
    // without one gets the time of reading instead.
    setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof(on));
    m_interfaceBitRate = CanInterfaceBitRate(m_interfaceName);
    // CAN FD frames on an interface whose MTU is that of CAN FD frames.
    m_fdCapable = setsockopt(m_fd, SOL_CAN_RAW, CAN_RAW_FD_FRAMES, &on, sizeof(on)) == 0 &&
                  CanInterfaceMtu(m_interfaceName) == int(CANFD_MTU);
    m_dataBitRate = m_fdCapable ? CanInterfaceDataBitRate(m_interfaceName) : 0;
    // Allocated at the first Connect and reused by later ones.
    if (!m_batch)
        m_batch = std::make_unique<Batch>();
    m_receptionFailed = false;
    m_busOff = false;
    // One query serves twice: it sets the starting bus status and decides whether RefreshBusStatus
    // will ask the kernel again.
    const CanInterfaceControllerState kernel = m_stateQuery(m_interfaceName);
    m_kernelKnowsState = kernel.known;
    setBusStatus(kernelBusStatus(kernel));
    m_errorFrames = 0;
    m_errorClassCounts = {};
    // Without an application object there is no event loop to drive a notifier, so the caller has
    // to run ReadMessages itself.
    if (QCoreApplication::instance()) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { ReadMessages(); });
    }
    Connected = true;
    return true;
}

void TSocketCanDriver::Disconnect()
{
    if (!IsConnected())
        return;
    closeSocket();
    Connected = false;
}

void TSocketCanDriver::closeSocket()
{
    // The notifier goes before the descriptor is closed, so it never watches a closed number or
    // one the system has handed out again.
    m_notifier.reset();
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

void TSocketCanDriver::stopReception()
{
    // Only reading ends: the socket stays open, the driver stays connected and sending is still
    // attempted. The flag holds until the next successful Connect.
    m_receptionFailed = true;
    if (m_notifier)
        m_notifier->setEnabled(false);  // a closed or failed socket stays readable
}

bool TSocketCanDriver::TransmitFd(const TCanFdMsg &Msg)
{
    if (!TCanDriver::TransmitFd(Msg)) // not connected, or no CAN FD here (counted)
        return false;
    if (Msg.msg.remote || Msg.msg.error || !checkSendable(Msg))
        return false;
    // Zeroed first, so reserved fields and bytes beyond the payload go out as 0.
    canfd_frame frame{};
    // The flag in the top bit tells the kernel which identifier format is meant: extended
    // 0x18FF1234 becomes 0x98FF1234, while a standard identifier is cut to 11 bits.
    frame.can_id = Msg.msg.ext ? (Msg.msg.id & CAN_EFF_MASK) | CAN_EFF_FLAG : Msg.msg.id & CAN_SFF_MASK;
    frame.len = Msg.Length();
    frame.flags = uint8_t((Msg.msg.brs ? CANFD_BRS : 0) | (Msg.msg.esi ? CANFD_ESI : 0));
    std::memcpy(frame.data, Msg.data, frame.len);
    ssize_t written;
    do {
        // MSG_DONTWAIT makes a full queue fail at once instead of blocking the caller, and
        // MSG_NOSIGNAL turns a closed peer into an error rather than SIGPIPE. Only an interrupted
        // call is repeated.
        written = send(m_fd, &frame, sizeof(frame), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (written < 0 && errno == EINTR);
    // The size written marks the frame type: 72 bytes are a CAN FD frame, 16 a classic one.
    // Anything short of a whole record counts as not sent.
    if (written != ssize_t(sizeof(frame)))
        return false;
    TCanFdMsg msg = Msg;
    msg.msg.fd = true;
    std::memset(msg.data + frame.len, 0, sizeof msg.data - frame.len);
    // Taken once the socket has accepted the frame, so it is the time of queueing, not of
    // transmission on the bus.
    msg.msg.timestamp = currentTimestamp();
    if (OnFdMsgTransmitted)
        OnFdMsgTransmitted(this, msg);
    return true;
}

bool TSocketCanDriver::Transmit(const TCanMsg &Msg)
{
    TCanMsg msg = Msg;
    if (!IsConnected() || msg.error || !checkSendable(msg))
        return false;
    can_frame frame{};
    // A classic DLC may be above 8 but still means 8 data bytes, so 15 is sent and reported as 8.
    const uint8_t dlc = std::min<uint8_t>(msg.dlc, 8);
    frame.can_id = msg.ext ? (msg.id & CAN_EFF_MASK) | CAN_EFF_FLAG : msg.id & CAN_SFF_MASK;
    if (msg.remote)
        frame.can_id |= CAN_RTR_FLAG;
    frame.can_dlc = dlc;
    // A remote frame keeps its dlc as the length it requests but carries no data.
    if (!msg.remote)
        std::memcpy(frame.data, msg.data, dlc);
    ssize_t written;
    do {
        written = send(m_fd, &frame, sizeof(frame), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (written < 0 && errno == EINTR);
    if (written != ssize_t(sizeof(frame)))
        return false;  // the transmit queue is full, or the interface went away
    msg.dlc = dlc;
    // The reported copy shows only what was sent: with dlc 3, bytes 3 to 7 are cleared; for a
    // remote frame all eight are.
    for (int i = msg.remote ? 0 : dlc; i < 8; ++i)
        msg.data[i] = 0;
    msg.timestamp = currentTimestamp();
    if (OnMsgTransmitted)
        OnMsgTransmitted(this, msg);
    return true;
}

uint32_t TSocketCanDriver::GetBaudrate() const
{
    return m_interfaceBitRate ? m_interfaceBitRate : TCanDriver::GetBaudrate();
}

void TSocketCanDriver::ReadMessages()
{
    if (!IsConnected() || m_receptionFailed)
        return;
    Batch &batch = *m_batch;
    int read = 0;
    // The limit is tested between batches, so a steady flood ends after 64 full batches of 64
    // frames and the event loop gets its turn.
    while (read < MaxFramesPerRead) {
        for (int i = 0; i < BatchSize; ++i) {
            batch.vectors[i] = {&batch.frames[i], sizeof(canfd_frame)};
            msghdr &header = batch.headers[i].msg_hdr;
            // The headers are rebuilt for every call, because the kernel overwrites fields such as
            // msg_controllen with what it delivered.
            header = {};
            header.msg_iov = &batch.vectors[i];
            header.msg_iovlen = 1;
            header.msg_control = batch.controls[i];
            header.msg_controllen = sizeof(batch.controls[i]);
            batch.headers[i].msg_len = 0;
        }
        const int count = recvmmsg(m_fd, batch.headers, BatchSize, MSG_DONTWAIT, nullptr);
        if (count < 0) {
            // An empty queue or an interruption is no failure; the notifier fires again while data
            // is waiting.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            stopReception();  // ENODEV: the interface vanished; ENETDOWN and the like
            return;
        }
        // One clock reading per batch: the frames' ages are measured against it.
        const int64_t realNow = realtimeNowUs();
        const int64_t baseNow = currentTimestamp();
        for (int i = 0; i < count; ++i) {
            if (batch.headers[i].msg_len == 0) {
                stopReception();  // the other end closed
                return;
            }
            const unsigned length = batch.headers[i].msg_len;
            if (length != CAN_MTU && length != CANFD_MTU)
                continue;  // anything else is not a frame
            const int64_t kernelUs = kernelTimestampUs(batch.headers[i].msg_hdr);
            // False means a handler disconnected the driver; the remaining frames of the batch are
            // dropped.
            if (!handleFrame(&batch.frames[i], length == CANFD_MTU, kernelUs, realNow, baseNow))
                return;
        }
        read += count;
        // A batch that is not full means the queue ran empty, which saves a further call just to
        // learn that.
        if (count < BatchSize)
            return;
    }
}

bool TSocketCanDriver::handleFrame(const void *data, bool fd, int64_t kernelUs, int64_t realNowUs, int64_t baseNowUs)
{
    // Both frame types can be read through canfd_frame, since identifier, length byte and data lie
    // at the same offsets. The flags byte is used only for CAN FD.
    const canfd_frame &frame = *static_cast<const canfd_frame *>(data);
    int64_t timestamp = baseNowUs;
    // With a time base of 5000000 and a frame 1500 us old the stamp is 4998500; an age of 6000000
    // gives 0. If the real-time clock was set back in between, the age would be negative and
    // counts as 0.
    if (baseNowUs > 0 && kernelUs >= 0) {
        // Its age on the real-time clock, taken back from the time base; never
        // before the measurement began nor after now.
        const int64_t age = std::max<int64_t>(0, realNowUs - kernelUs);
        timestamp = std::max<int64_t>(0, baseNowUs - age);
    }
    if (fd) {
        TCanFdMsg &msg = m_batch->fdMsg;
        // The message is reused for every CAN FD frame, so fields of the previous one must be
        // cleared.
        msg.msg = TCanMsg{};
        msg.msg.fd = true;
        msg.msg.ext = (frame.can_id & CAN_EFF_FLAG) != 0;
        msg.msg.id = msg.msg.ext ? frame.can_id & CAN_EFF_MASK : frame.can_id & CAN_SFF_MASK;
        const uint8_t length = std::min<uint8_t>(frame.len, CANFD_MAX_DLEN);
        msg.msg.dlc = CanFdDlcOf(length);  // a length between two CAN FD lengths counts as the next
        msg.msg.brs = (frame.flags & CANFD_BRS) != 0;
        msg.msg.esi = (frame.flags & CANFD_ESI) != 0;
        msg.msg.timestamp = timestamp;
        std::memcpy(msg.data, frame.data, length);
        // Clears what the reused buffer still holds: a length of 10 is reported with the DLC for
        // 12 bytes, and bytes 10 and 11 must read 0.
        std::memset(msg.data + length, 0, sizeof msg.data - length);
        std::memcpy(msg.msg.data, msg.data, 8);
        if (OnFdMsgReceived)
            OnFdMsgReceived(this, msg);
        return IsConnected();
    }
    TCanMsg msg;  // data bytes beyond dlc stay 0
    msg.timestamp = timestamp;
    const uint8_t dlc = std::min<uint8_t>(frame.len, 8);
    if (frame.can_id & CAN_ERR_FLAG) {
        ++m_errorFrames;
        const uint32_t classes = frame.can_id & CAN_ERR_MASK;
        // One frame can carry several class bits and then raises several counters but
        // m_errorFrames only once, so the class counts may add up to more than the total.
        for (unsigned bit = 0; bit < ErrorClassCount; ++bit)
            if (classes & (1u << bit))
                ++m_errorClassCounts[bit];
        // Raised once per connection: m_busOff stays set until the next Connect, even when a
        // restart frame brings the bus status back to ErrorActive.
        if ((frame.can_id & CAN_ERR_BUSOFF) && !m_busOff) {
            m_busOff = true;
            if (OnBusError)
                OnBusError(this, 0);
        }
        // Runs after OnBusError, so a handler of that event still sees the earlier bus status.
        setBusStatus(errorFrameBusStatus(BusStatus(), frame.can_id, frame.data));
        // The error frame then goes to OnMsgReceived like any other, marked by error, with the
        // class bits as its id and the eight detail bytes as data.
        msg.error = true;
        msg.id = classes & errClassMask;
        msg.dlc = 8;
        std::memcpy(msg.data, frame.data, 8);
    } else {
        msg.ext = (frame.can_id & CAN_EFF_FLAG) != 0;
        msg.id = msg.ext ? frame.can_id & CAN_EFF_MASK : frame.can_id & CAN_SFF_MASK;
        msg.dlc = dlc;
        if (frame.can_id & CAN_RTR_FLAG)
            msg.remote = true;  // the length it requests, no data
        else
            std::memcpy(msg.data, frame.data, dlc);
    }
    if (OnMsgReceived)
        OnMsgReceived(this, msg);
    return IsConnected();  // a handler may have disconnected the driver
}
