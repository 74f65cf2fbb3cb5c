// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Error messages the runtime library's classes share, in the words Delphi
// users know. The models throw engine::HostError with them.

#include <cstdint>
#include <string>

inline std::string rtlListIndexError(int64_t index)
{
    return "List index out of bounds (" + std::to_string(index) + ")";
}
