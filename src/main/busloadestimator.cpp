// SPDX-License-Identifier: GPL-3.0-or-later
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

// A CAN FD frame: start of frame, identifier and the control bits up to BRS
// (17 bits standard, 36 extended) in the arbitration phase; ESI, DLC, data,
// the stuff count (4) and the CRC (17 bits up to 16 data bytes, else 21) with
// one fixed stuff bit per four bits in the data phase; the CRC delimiter,
// acknowledge, end of frame and inter-frame space (13) at the nominal rate.
// The dynamic stuff bits, estimated as for classic frames, fall into the
// phase whose bits they stuff.
void fdFrameBits(bool ext, unsigned dlc, uint16_t &nominal, uint16_t &data)
{
    const unsigned length = CanFdLength(uint8_t(dlc));
    const int64_t arbitration = ext ? 36 : 17;
    const int64_t payload = 1 + 4 + 8 * int64_t(length);
    const int64_t crc = length > 16 ? 21 : 17;
    const int64_t fixedStuff = (4 + crc + 3) / 4;
    nominal = uint16_t(arbitration + RoundHalfAway(double(arbitration) / 5.0 * 0.0625) + 13);
    data = uint16_t(payload + RoundHalfAway(double(payload) / 5.0 * 0.0625) + 4 + crc + fixedStuff);
}

} // namespace

TBusloadEstimator::TBusloadEstimator()
{
    for (unsigned ext = 0; ext < 2; ++ext) {
        for (unsigned dlc = 0; dlc < 256; ++dlc)
            m_frameBits[ext][dlc] = frameBits(ext != 0, dlc);
        for (unsigned dlc = 0; dlc < 16; ++dlc)
            fdFrameBits(ext != 0, dlc, m_fdFrameBits[ext][dlc].nominal, m_fdFrameBits[ext][dlc].data);
    }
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
        DataBitCount = 0;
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
        DataBitCount = 0;
        return;
    }
    const int64_t now = nowMs();
    const int64_t elapsedMs = now - LastUpdateMs;
    if (elapsedMs == 0)
        return; // nothing to divide by yet: the bits go into the next interval
    if (elapsedMs < 0 || BitRate <= 0) {
        Load = 0;
    } else {
        // The data phase bits in bits of the nominal rate.
        const double dataRate = DataBitRate > 0 ? double(DataBitRate) : double(BitRate);
        const double bits = double(BitCount) + (DataBitCount ? double(DataBitCount) * double(BitRate) / dataRate : 0.0);
        const int64_t load = RoundHalfAway(bits * 100.0 * 1000.0 / double(elapsedMs) / double(BitRate));
        Load = int32_t(load > 100 ? 100 : load);
    }
    LastUpdateMs = now;
    BitCount = 0;
    DataBitCount = 0;
}
