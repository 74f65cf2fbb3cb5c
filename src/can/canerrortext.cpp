// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/canerrortext.h"

std::string CanErrorText(uint32_t classes)
{
    static constexpr const char *Names[] = {"transmit timeout", "lost arbitration", "controller", "protocol violation",
                                            "transceiver", "no acknowledge", "bus off", "bus error",
                                            "restarted", "error counters"};
    std::string text = "Error frame";
    const char *separator = ": ";
    for (unsigned bit = 0; bit < sizeof Names / sizeof Names[0]; ++bit) {
        if (classes & (1u << bit)) {
            text += separator;
            text += Names[bit];
            separator = ", ";
        }
    }
    return text;
}
