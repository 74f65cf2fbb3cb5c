// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/loopbackdriver.h"

#include <cstring>
#include <stdexcept>

TLoopBackDriver::TLoopBackDriver(int32_t Hardware, int32_t Channel) : TCanDriver(Hardware, Channel)
{
    if (Hardware != hwLoopback)
        throw std::runtime_error("Hardware not supported by TLoopBackDriver");
    if (Channel != 1)
        throw std::runtime_error("Channel not supported by TLoopBackDriver");
}

TLoopBackDriver::~TLoopBackDriver()
{
    if (IsConnected())
        Disconnect();
}

bool TLoopBackDriver::Connect()
{
    if (!TCanDriver::Connect())
        return false;
    setBusStatus({TCanBusState::ErrorActive, 0, 0}); // nothing on a virtual bus ever fails
    return true;
}

void TLoopBackDriver::Disconnect()
{
    TCanDriver::Disconnect();
}

bool TLoopBackDriver::admit()
{
    if (m_depth == 0)
        m_burst = 0;
    if (m_depth >= MaxNesting || m_burst >= MaxFramesPerBurst) {
        ++m_refused;
        return false;
    }
    ++m_burst;
    return true;
}

namespace {

struct DepthGuard {
    int &depth;
    explicit DepthGuard(int &d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

} // namespace

bool TLoopBackDriver::Transmit(const TCanMsg &Msg)
{
    if (Msg.fd) { // a CAN FD frame in the classic record: its first eight bytes
        TCanFdMsg fd;
        fd.msg = Msg;
        std::memcpy(fd.data, Msg.data, sizeof Msg.data);
        return TransmitFd(fd);
    }
    TCanMsg msg = Msg;
    if (!TCanDriver::Transmit(msg) || !admit())
        return false;
    msg.timestamp = currentTimestamp();  // read once: both events carry the same time
    DepthGuard guard(m_depth);
    if (OnMsgTransmitted)
        OnMsgTransmitted(this, msg);
    if (OnMsgReceived)
        OnMsgReceived(this, msg);
    return true;
}

bool TLoopBackDriver::TransmitFd(const TCanFdMsg &Msg)
{
    // CAN FD has no remote frames and no DLC code above 15.
    if (!TCanDriver::TransmitFd(Msg) || Msg.msg.dlc > 15 || Msg.msg.remote || Msg.msg.error || !admit())
        return false;
    TCanFdMsg msg = Msg;
    msg.msg.fd = true;
    msg.msg.timestamp = currentTimestamp();
    DepthGuard guard(m_depth);
    if (OnFdMsgTransmitted)
        OnFdMsgTransmitted(this, msg);
    if (OnFdMsgReceived)
        OnFdMsgReceived(this, msg);
    return true;
}
