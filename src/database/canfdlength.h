// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Payload lengths of CAN FD frames: DLC codes 0-8 are bytes, 9-15 stand for 12, 16, 20, 24, 32, 48, 64.
//
//   fdLengthOfDlc(13) == 32;  isFdLength(10) == false

#include <cstdint>

constexpr uint8_t fdLengthOfDlc(uint8_t dlc)
{
    constexpr uint8_t lengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    return lengths[dlc & 15];
}

constexpr bool isFdLength(unsigned length)
{
    for (uint8_t dlc = 0; dlc < 16; ++dlc)
        if (fdLengthOfDlc(dlc) == length)
            return true;
    return false;
}
