#include "main/busloadestimator.h"

#include "timing/timemanager.h"

namespace {

// Length of a frame on the bus; the stuff bits are estimated as one in 80
// frame bits, rounded half away from zero.
uint16_t frameBits(bool ext, unsigned dlc)
{
    const int64_t bits = 8 * int64_t(dlc) + (ext ? 29 : 11) + 23;
    const int64_t stuffBits = RoundHalfAway(double(bits) / 5.0 * 0.0625);
    return uint16_t(bits + stuffBits + 13);
}

} // namespace

TBusloadEstimator::TBusloadEstimator()
{
    for (unsigned ext = 0; ext < 2; ++ext)
        for (unsigned dlc = 0; dlc < 256; ++dlc)
            m_frameBits[ext][dlc] = frameBits(ext != 0, dlc);
}

int64_t TBusloadEstimator::nowMs() const
{
    return (TimeSource ? TimeSource() : TimeManager->GetTimestamp()) / 1000;
}

void TBusloadEstimator::SetRunning(bool Value)
{
    m_running = Value;
    if (Value) {
        BitCount = 0;
        Load = 0;
        if (hasClock())
            LastUpdateMs = nowMs();
    } else {
        Load = 0;
    }
}

void TBusloadEstimator::Update()
{
    if (!hasClock()) {
        Load = 0;
        BitCount = 0;
        return;
    }
    const int64_t now = nowMs();
    const int64_t elapsedMs = now - LastUpdateMs;
    if (elapsedMs == 0)
        return; // nothing to divide by yet: the bits go into the next interval
    if (elapsedMs < 0 || BitRate <= 0) {
        Load = 0;
    } else {
        const int64_t load = RoundHalfAway(double(BitCount) * 100.0 * 1000.0 / double(elapsedMs) / double(BitRate));
        Load = int32_t(load > 100 ? 100 : load);
    }
    LastUpdateMs = now;
    BitCount = 0;
}
