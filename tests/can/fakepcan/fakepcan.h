// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A simulated PCAN-Basic library for the PEAK driver's tests. Built as a real
// shared library that the driver loads through its binding; the tests link it
// as well and steer it through these functions. Channels are the handles of
// the USB, PCI and PC Card buses; each initialized channel has a receive queue
// the test fills and a descriptor that is readable while the queue holds
// something (the Linux library's receive event).

#include "can/pcanbasic.h"

#include <cstddef>
#include <string>
#include <vector>

namespace fakepcan {

// Answers of the simulation where the library's own error values do not matter.
constexpr TPCANStatus IllegalHandle = 0x01C00;
constexpr TPCANStatus NotInitialized = 0x40000;
constexpr TPCANStatus AlreadyInitialized = 0x4000000;
// A classic call on a channel opened for CAN FD, or a CAN FD call on a classic one.
constexpr TPCANStatus IllegalOperation = 0x8000000;
// A CAN FD bit timing text the simulation does not take.
constexpr TPCANStatus IllegalParameterValue = 0x08000;

struct Failures {
    TPCANStatus initialize = PCAN_ERROR_OK;    // CAN_Initialize answers this
    TPCANStatus receiveEvent = PCAN_ERROR_OK;  // CAN_GetValue of the receive event answers this
    TPCANStatus write = PCAN_ERROR_OK;         // CAN_Write answers this
    TPCANStatus read = PCAN_ERROR_OK;          // every CAN_Read answers this, the descriptor stays readable
};

struct ChannelState {
    bool initialized = false;
    TPCANBaudrate baudrate = 0;  // of the last CAN_Initialize
    bool fd = false;             // opened by CAN_InitializeFD
    std::string bitrateFd;       // the text of the last CAN_InitializeFD
    int initializeCalls = 0;
    int uninitializeCalls = 0;
    int resetCalls = 0;
    int readCalls = 0;
    int writeCalls = 0;
    std::vector<TPCANMsg> written;  // accepted writes, in order
    std::vector<TPCANMsgFD> writtenFd; // accepted CAN_WriteFD calls, in order
    size_t queued = 0;              // messages waiting in the receive queue
};

// Closes all channels, empties the queues, clears failures and counters.
void reset();
void setFailures(const Failures &failures);
// Appends a read result to a channel's receive queue (works on closed channels too).
void push(TPCANHandle channel, const TPCANMsg &message, TPCANStatus status = PCAN_ERROR_OK);
// Appends a status message as the library reports a change of the bus state: a
// read answers the state (PCAN_ERROR_BUSLIGHT, _BUSHEAVY, _BUSOFF) as its status.
void pushStatus(TPCANHandle channel, TPCANStatus busState);
// Appends a message for CAN_ReadFD; a classic CAN_Read of a channel takes the
// same queue (the first eight bytes, the DLC as the length).
void pushFd(TPCANHandle channel, const TPCANMsgFD &message, TPCANStatus status = PCAN_ERROR_OK);
ChannelState channel(TPCANHandle channel);
// Calls of any CAN_ function since the last reset.
int libraryCalls();

} // namespace fakepcan
