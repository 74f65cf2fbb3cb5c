// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TBits for scripts: a row of Boolean flags that grows when a flag beyond its
// end is set. Faults are thrown as engine::HostError (EBitsError).

#include "engine/engine.h"

#include <cstdint>
#include <vector>

class RtlBits : public engine::HostObject
{
public:
    // More flags than this are refused as out of memory (32 MiB of them).
    static constexpr int64_t maxSize = int64_t(1) << 28;

    int64_t size() const { return int64_t(m_bits.size()); }
    void setSize(int64_t size);
    // Reading beyond the size is an error; writing there grows the row.
    bool bit(int64_t index) const;
    void setBit(int64_t index, bool value);
    // The first clear flag, or the size when every flag is set.
    int64_t openBit() const;

private:
    std::vector<bool> m_bits;
};
