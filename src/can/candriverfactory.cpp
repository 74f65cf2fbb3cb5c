#include "can/candriverfactory.h"

#include "can/loopbackdriver.h"

bool CreateCanDriver(std::unique_ptr<TCanDriver> &Driver, int32_t Hardware, int32_t Channel,
                     const std::string &PcanLibrary)
{
    switch (Hardware) {
    case hwLoopback:
        Driver = std::make_unique<TLoopBackDriver>(hwLoopback, Channel);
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
        return 8;
    case hwPeakPcCard:
        return 2;
    case hwLoopback:
        return TLoopBackDriver::GetChannelCount(hwLoopback);
    default:
        return 1;
    }
}
