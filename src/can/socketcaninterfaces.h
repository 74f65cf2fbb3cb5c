// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What Linux tells about its SocketCAN network interfaces: which exist, whether
// one is up, and its bit rate. Read from sysfs and the kernel's routing socket.

#include <cstdint>
#include <string>
#include <vector>

// The names of the CAN interfaces (link type 280) under sysfsNet, sorted.
std::vector<std::string> ListCanInterfaces(const std::string &sysfsNet = "/sys/class/net");

// The interface is administratively up (IFF_UP in its flags).
bool CanInterfaceIsUp(const std::string &name, const std::string &sysfsNet = "/sys/class/net");

// The bit rate the kernel has set on the interface, in bits per second; 0 when
// it has none (vcan) or the kernel does not say.
uint32_t CanInterfaceBitRate(const std::string &name);
// The data phase bit rate of a CAN FD interface; 0 when it has none.
uint32_t CanInterfaceDataBitRate(const std::string &name);

// The interface's MTU: 16 for classic CAN, 72 for CAN FD; 0 when unknown.
int CanInterfaceMtu(const std::string &name, const std::string &sysfsNet = "/sys/class/net");

// What the system has set up of CAN FD on an interface.
struct CanInterfaceFdSetup {
    bool fd = false;          // it carries CAN FD frames (the CAN FD MTU)
    uint32_t dataBitRate = 0; // bits per second of the data phase; 0 when it has none
};
CanInterfaceFdSetup CanInterfaceFd(const std::string &name);

// The controller's state as the kernel keeps it (enum can_state: 0 error
// active, 1 warning, 2 error passive, 3 bus off, 4 stopped, 5 sleeping) and
// its error counters; known false for an interface without one (vcan).
struct CanInterfaceControllerState {
    bool known = false;
    uint32_t state = 0;
    int rxErrors = -1; // -1 when the kernel does not say
    int txErrors = -1;
};
CanInterfaceControllerState CanInterfaceState(const std::string &name);
