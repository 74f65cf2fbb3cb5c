// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// J1939 parameter group numbers from 29-bit identifiers.
//
//   j1939Pgn(0x0CF004FE) == 0xF004;  j1939Pgn(0x18EA00FE) == 0xEA00 (destination dropped)

#include <cstdint>

// priority (3 bits), extended data page and data page (2), PDU format (8), PDU specific (8), source (8)
constexpr uint32_t j1939Pgn(uint32_t id)
{
    const uint32_t pageAndFormat = (id >> 16) & 0x3FF;   // EDP, DP, PF
    const uint32_t pf = pageAndFormat & 0xFF;
    const uint32_t ps = (id >> 8) & 0xFF;
    return (pageAndFormat << 8) | (pf >= 240 ? ps : 0);
}
