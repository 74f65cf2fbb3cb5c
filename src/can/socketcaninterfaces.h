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
