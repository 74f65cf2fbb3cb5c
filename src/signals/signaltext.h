// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How signal values read in the windows: a physical value with up to ten
// significant digits (24.7, not 24.700000000000003), a raw value in upper-case
// hexadecimal within the signal's length (a signed -1 of 12 bits is 0xFFF).

#include <QString>

#include <cstdint>

QString PhysicalValueText(double value);
QString RawValueText(uint64_t raw, int bits);
// "2450 rpm", or the value alone without a unit.
QString ValueWithUnitText(double value, const QString &unit);
