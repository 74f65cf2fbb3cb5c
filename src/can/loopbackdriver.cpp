/*
 * Loops each accepted frame back to the driver's own handlers on the caller's stack, with m_depth
 * and m_burst shared by all nested calls.
 */
#include "can/loopbackdriver.h"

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
    return TCanDriver::Connect();
}

void TLoopBackDriver::Disconnect()
{
    TCanDriver::Disconnect();
}

bool TLoopBackDriver::Transmit(const TCanMsg &Msg)
{
    TCanMsg msg = Msg;
    if (!TCanDriver::Transmit(msg))
        return false;
    // At depth 0 no events are being raised, so this call is the outermost and starts a new count.
    if (m_depth == 0)
        m_burst = 0;
    if (m_depth >= MaxNesting || m_burst >= MaxFramesPerBurst) {
        ++m_refused;
        return false;
    }
    ++m_burst;
    msg.timestamp = currentTimestamp();  // read once: both events carry the same time

    // Restores the depth even when a handler throws; a leaked increment would keep m_burst from
    // restarting.
    struct DepthGuard {
        int &depth;
        explicit DepthGuard(int &d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_depth);

    if (OnMsgTransmitted)
        OnMsgTransmitted(this, msg);
    if (OnMsgReceived)
        OnMsgReceived(this, msg);
    return true;
}
