// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers as DBC files write them: 1, 1.0, 1e-05, -0.5, +3.

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<double> parseDbcDouble(std::string_view text);
// A whole number >= 0 ("8", also "8.0").
std::optional<uint64_t> parseDbcUnsigned(std::string_view text);
// A raw value: negative, or up to 2^64-1 (kept as its bit pattern).
std::optional<int64_t> parseDbcRaw(std::string_view text);
