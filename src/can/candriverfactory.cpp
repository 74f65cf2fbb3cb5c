// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/candriverfactory.h"

#include "can/loopbackdriver.h"
#include "can/peakdriver.h"
#include "can/socketcandriver.h"

// Maps a hardware type to its driver class, for construction and for the channel count. The new
// driver is complete before it is assigned, so if a constructor throws, Driver keeps what it held;
// on success the assignment destroys the previous driver.
bool CreateCanDriver(std::unique_ptr<TCanDriver> &Driver, int32_t Hardware, int32_t Channel,
                     const std::string &PcanLibrary, const std::string &InterfaceName)
{
    switch (Hardware) {
    case hwPeakUsb:
    case hwPeakPci:
    case hwPeakPcCard:
        Driver = std::make_unique<TPeakDriver>(Hardware, Channel, PcanLibrary);
        return true;
    case hwLoopback:
        Driver = std::make_unique<TLoopBackDriver>(hwLoopback, Channel);
        return true;
    case hwSocketCan:
        Driver = std::make_unique<TSocketCanDriver>(hwSocketCan, Channel, InterfaceName);
        return true;
    default:
        return false;
    }
}

int GetCanChannelCount(int32_t Hardware)
{
    switch (Hardware) {
    case hwPeakUsb:
    case hwPeakPci:
    case hwPeakPcCard:
        return TPeakDriver::GetChannelCount(Hardware);
    case hwLoopback:
        return TLoopBackDriver::GetChannelCount(hwLoopback);
    // SocketCAN and unknown types both end here, so a count of 1 does not prove that
    // CreateCanDriver accepts the type.
    default:
        return 1;
    }
}
