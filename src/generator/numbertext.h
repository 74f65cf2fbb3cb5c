// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers typed into the generator's edit fields: hexadecimal (identifier, data
// bytes) and decimal (length, period), read strictly. A text that is not such a
// number, or does not fit 64 bits, gives no value.

#include <QStringView>

#include <cstdint>
#include <optional>

// Hexadecimal digits only, at most 16; a 16-digit value with the top bit set
// reads as the negative number of that bit pattern.
std::optional<int64_t> readHexText(QStringView text);
// An optional sign and decimal digits.
std::optional<int64_t> readDecimalText(QStringView text);
