// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picks the driver class for a hardware type. Used by the measurement control
// of the window and of the headless programs.

#include "can/candriver.h"

#include <memory>
#include <string>

// Constructs the driver for Hardware and Channel into Driver and returns true;
// false (Driver untouched) for an unknown hardware type. A constructor's
// std::runtime_error ("Channel not supported by ...") reaches the caller.
// PcanLibrary is the PCAN-Basic library the PEAK driver loads on Connect;
// InterfaceName the SocketCAN interface (can0) of hardware type 4.
bool CreateCanDriver(std::unique_ptr<TCanDriver> &Driver, int32_t Hardware, int32_t Channel,
                     const std::string &PcanLibrary = {}, const std::string &InterfaceName = {});

// Channels of a hardware type: 8, 8, 2 for the PEAK types 0 to 2, 1 for any other.
int GetCanChannelCount(int32_t Hardware);
