// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/candriver.h"

#include "timing/timemanager.h"

#include <iterator>

// Gives the driver base its default behaviour: a connection that is just a flag, transmit calls
// that report whether a frame would be accepted without sending it or raising an event, and the
// bookkeeping of refused frames. Time stamps come from an attached time manager that the driver
// does not own, so it must be detached before it is destroyed.
TCanDriver::TCanDriver(int32_t Hardware, int32_t Channel)
    : Hardware(Hardware), Channel(static_cast<uint8_t>(Channel))
{
}

TCanDriver::~TCanDriver()
{
    if (TCanDriver::IsConnected())
        TCanDriver::Disconnect();
}

void TCanDriver::SetBaudrate(int32_t Index)
{
    if (Index == Baudrate)
        return;
    // Stored before the reconnect, so that Connect() already finds the new index.
    Baudrate = Index;
    if (IsConnected()) {
        Disconnect();
        Connect();  // the new speed takes effect at once; a failure leaves it disconnected
    }
}

bool TCanDriver::Connect()
{
    if (IsConnected())
        Disconnect();
    Connected = true;
    return true;
}

void TCanDriver::Disconnect()
{
    Connected = false;
}

bool TCanDriver::IsConnected() const
{
    return Connected;
}

bool TCanDriver::Transmit(const TCanMsg &)
{
    return IsConnected();
}

bool TCanDriver::TransmitFd(const TCanFdMsg &)
{
    if (!IsConnected())
        return false;
    if (!FdCapable()) {
        countFdRefused();
        return false;
    }
    return true;
}

uint32_t TCanDriver::GetBaudrate() const
{
    return BitsPerSecond(Baudrate);
}

uint32_t TCanDriver::BitsPerSecond(int32_t Index)
{
    static constexpr uint32_t table[] = {1000000, 800000, 500000, 250000, 125000, 100000,
                                         83333,   33333,  20000,  10000,  5000};
    if (Index < 0 || Index >= int32_t(std::size(table)))
        return 0;
    return table[Index];
}

void TCanDriver::SetTimeManager(TTimeManager *TimeManager)
{
    this->TimeManager = TimeManager;
}

int TCanDriver::GetChannelCount(int32_t)
{
    return 1;
}

int64_t TCanDriver::currentTimestamp() const
{
    return TimeManager ? TimeManager->GetTimestamp() : 0;
}

bool TCanDriver::checkSendable(const TCanMsg &Msg)
{
    if (IdFits(Msg))
        return true;
    // The total rises for each refusal, while the table has one entry per identifier and format:
    // standard 800 refused twice gives one entry with frames 2. Once 32 entries exist, a new
    // identifier raises only the total.
    ++m_unsendableFrames;
    for (int i = 0; i < m_unsendableIdCount; ++i) {
        TUnsendableId &known = m_unsendableIds[size_t(i)];
        if (known.id == Msg.id && known.ext == Msg.ext) {
            ++known.frames;
            return false;
        }
    }
    if (m_unsendableIdCount < MaxUnsendableIds)
        m_unsendableIds[size_t(m_unsendableIdCount++)] = {Msg.id, Msg.ext, 1};
    return false;
}

bool TCanDriver::checkSendable(const TCanFdMsg &Msg)
{
    // A DLC code above 15 is refused before the identifier check and so enters none of the counts.
    return Msg.msg.dlc <= 15 && checkSendable(Msg.msg);
}
