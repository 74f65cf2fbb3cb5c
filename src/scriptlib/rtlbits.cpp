// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptlib/rtlbits.h"

namespace {

// Checks each index as a signed 64-bit number before it is narrowed to size_t, and sends growth
// caused by writes through setSize, so one place enforces the size limit.
engine::HostError indexError()
{
    return engine::HostError("EBitsError", "Bits index out of range");
}

} // namespace

void RtlBits::setSize(int64_t size)
{
    if (size < 0)
        throw indexError();
    if (size > maxSize)
        throw engine::HostError("EBitsError", "Out of memory");
    m_bits.resize(size_t(size), false);
}

bool RtlBits::bit(int64_t index) const
{
    if (index < 0 || index >= size())
        throw indexError();
    return m_bits[size_t(index)];
}

void RtlBits::setBit(int64_t index, bool value)
{
    if (index < 0)
        throw indexError();
    // With size 3, setting flag 5 makes the size 6 and leaves 3 and 4 clear.
    if (index >= size())
        setSize(index + 1);
    m_bits[size_t(index)] = value;
}

int64_t RtlBits::openBit() const
{
    for (size_t i = 0; i < m_bits.size(); ++i)
        if (!m_bits[i])
            return int64_t(i);
    return size();
}
