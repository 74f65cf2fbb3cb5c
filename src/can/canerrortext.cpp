// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/canerrortext.h"

namespace {

// Turns error class bits into text; a name's position in this table is its bit number, so the
// order must not change.
constexpr const char *Names[] = {"transmit timeout", "lost arbitration", "controller", "protocol violation",
                                 "transceiver", "no acknowledge", "bus off", "bus error",
                                 "restarted", "error counters"};
constexpr unsigned NameCount = sizeof Names / sizeof Names[0];

} // namespace

const char *CanErrorClassName(unsigned bit)
{
    return bit < NameCount ? Names[bit] : "";
}

std::string CanErrorText(uint32_t classes)
{
    std::string text = "Error frame";
    const char *separator = ": ";
    for (unsigned bit = 0; bit < NameCount; ++bit) {
        // Bits 0 and 6 (0x41) give "Error frame: transmit timeout, bus off"; without a known bit
        // the text stays "Error frame".
        if (classes & (1u << bit)) {
            text += separator;
            text += Names[bit];
            separator = ", ";
        }
    }
    return text;
}
