// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our binding of PEAK-System's PCAN-Basic library: the calls the PEAK driver
// makes, the message and time-stamp records and the values it uses. The
// library is loaded at run time from a path (the vendor's Linux library by
// default), so the program runs without it; until it is loaded every call
// answers StatusNotLoaded.

#include <cstdint>
#include <string>

class TAutoResetEvent;

using TPCANHandle = uint16_t;       // channel handle
using TPCANStatus = uint32_t;       // status of a call; 0 is success, otherwise error bits
using TPCANBaudrate = uint16_t;     // BTR0/BTR1 bit-timing code
using TPCANType = uint8_t;          // hardware type of non plug-and-play adapters (0 for ours)
using TPCANParameter = uint8_t;     // parameter of CAN_SetValue / CAN_GetValue
using TPCANMessageType = uint8_t;   // kind of a message
using TPCANBitrateFD = char *;      // bit timing of a CAN FD channel: "f_clock_mhz=80, nom_brp=..., ..."
using TPCANTimestampFD = uint64_t;  // reception time of the CAN FD calls, microseconds (read, not used)

// A CAN message as the library reads and writes it.
struct TPCANMsg {
    uint32_t ID = 0;                // identifier, 11 or 29 bits
    TPCANMessageType MSGTYPE = 0;   // PCAN_MESSAGE_*
    uint8_t LEN = 0;                // data length, 0 to 8
    uint8_t DATA[8] = {};
};

// A CAN or CAN FD message as the library's CAN FD calls read and write it.
struct TPCANMsgFD {
    uint32_t ID = 0;                // identifier, 11 or 29 bits
    TPCANMessageType MSGTYPE = 0;   // PCAN_MESSAGE_* bits
    uint8_t DLC = 0;                // DLC code, 0 to 15 (a length for codes up to 8)
    uint8_t DATA[64] = {};
};

// Reception time of a message as the library reports it (read, not used).
struct TPCANTimestamp {
    uint32_t millis = 0;            // milliseconds
    uint16_t millis_overflow = 0;   // overflows of millis
    uint16_t micros = 0;            // microseconds, 0 to 999
};

constexpr TPCANStatus PCAN_ERROR_OK = 0x00000;
constexpr TPCANStatus PCAN_ERROR_BUSLIGHT = 0x00004;    // the controller's error counters passed the light limit
constexpr TPCANStatus PCAN_ERROR_BUSHEAVY = 0x00008;    // the controller's error counters passed the heavy limit
constexpr TPCANStatus PCAN_ERROR_BUSOFF = 0x00010;      // the controller is bus off
constexpr TPCANStatus PCAN_ERROR_QRCVEMPTY = 0x00020;   // bit: the receive queue is empty
constexpr TPCANStatus PCAN_ERROR_BUSWARNING = PCAN_ERROR_BUSHEAVY; // the controller is in the warning state
constexpr TPCANStatus PCAN_ERROR_BUSPASSIVE = 0x40000;  // the controller is error passive

constexpr TPCANMessageType PCAN_MESSAGE_STANDARD = 0x00;  // data frame, 11-bit identifier
constexpr TPCANMessageType PCAN_MESSAGE_RTR = 0x01;       // bit: remote frame
constexpr TPCANMessageType PCAN_MESSAGE_EXTENDED = 0x02;  // bit: 29-bit identifier
constexpr TPCANMessageType PCAN_MESSAGE_FD = 0x04;        // bit: CAN FD frame
constexpr TPCANMessageType PCAN_MESSAGE_BRS = 0x08;       // bit: CAN FD data phase at the data bit rate
constexpr TPCANMessageType PCAN_MESSAGE_ESI = 0x10;       // bit: CAN FD sender error passive
constexpr TPCANMessageType PCAN_MESSAGE_ERRFRAME = 0x40;  // an error frame
constexpr TPCANMessageType PCAN_MESSAGE_STATUS = 0x80;    // status of the controller

constexpr TPCANParameter PCAN_RECEIVE_EVENT = 0x03;       // the receive event

// First channel of each bus; channel n has handle first + n - 1.
constexpr TPCANHandle PCAN_PCIBUS1 = 0x41;
constexpr TPCANHandle PCAN_USBBUS1 = 0x51;
constexpr TPCANHandle PCAN_PCCBUS1 = 0x61;

constexpr TPCANBaudrate PCAN_BAUD_1M = 0x0014;
constexpr TPCANBaudrate PCAN_BAUD_800K = 0x0016;
constexpr TPCANBaudrate PCAN_BAUD_500K = 0x001C;
constexpr TPCANBaudrate PCAN_BAUD_250K = 0x011C;
constexpr TPCANBaudrate PCAN_BAUD_125K = 0x031C;
constexpr TPCANBaudrate PCAN_BAUD_100K = 0x432F;
constexpr TPCANBaudrate PCAN_BAUD_83K = 0x852B;
constexpr TPCANBaudrate PCAN_BAUD_33K = 0x8B2F;
constexpr TPCANBaudrate PCAN_BAUD_20K = 0x532F;
constexpr TPCANBaudrate PCAN_BAUD_10K = 0x672F;
constexpr TPCANBaudrate PCAN_BAUD_5K = 0x7F7F;

class TPcanBasic final {
public:
    static constexpr const char *DefaultLibrary = "libpcanbasic.so";
    // Answer of every call while the library is not loaded. It has the
    // "queue empty" bit set, so no read loop can run on it.
    static constexpr TPCANStatus StatusNotLoaded = 0xFFFFFFFF;

    explicit TPcanBasic(std::string LibraryPath = DefaultLibrary);
    ~TPcanBasic();
    TPcanBasic(const TPcanBasic &) = delete;
    TPcanBasic &operator=(const TPcanBasic &) = delete;

    // Loads the library and its functions; true when all are there. Loads once.
    bool Load();
    bool IsLoaded() const { return m_library != nullptr; }
    const std::string &LibraryPath() const { return m_path; }
    const std::string &LoadError() const { return m_error; }  // why Load failed

    TPCANStatus CAN_Initialize(TPCANHandle Channel, TPCANBaudrate Btr0Btr1, TPCANType HwType = 0,
                               uint32_t IOPort = 0, uint16_t Interrupt = 0);
    TPCANStatus CAN_Uninitialize(TPCANHandle Channel);
    TPCANStatus CAN_Reset(TPCANHandle Channel);
    TPCANStatus CAN_Read(TPCANHandle Channel, TPCANMsg &Message, TPCANTimestamp *Timestamp);
    TPCANStatus CAN_Write(TPCANHandle Channel, const TPCANMsg &Message);
    TPCANStatus CAN_SetValue(TPCANHandle Channel, TPCANParameter Parameter, void *Buffer, uint32_t Length);

    // The CAN FD calls, which older libraries lack: Load succeeds without
    // them and HasFd tells. A channel opened with CAN_InitializeFD reads and
    // writes every frame, classic ones too, through CAN_ReadFD and CAN_WriteFD.
    bool HasFd() const { return m_initializeFd && m_readFd && m_writeFd; }
    TPCANStatus CAN_InitializeFD(TPCANHandle Channel, const std::string &BitrateFD);
    TPCANStatus CAN_ReadFD(TPCANHandle Channel, TPCANMsgFD &Message, TPCANTimestampFD *Timestamp);
    TPCANStatus CAN_WriteFD(TPCANHandle Channel, const TPCANMsgFD &Message);

    // The receive event (parameter PCAN_RECEIVE_EVENT): makes Event signal while
    // the channel's receive queue holds messages. The Linux library hands out a
    // descriptor for this, which is attached to Event.
    TPCANStatus InstallReceiveEvent(TPCANHandle Channel, TAutoResetEvent &Event);
    // Removes it again (before the channel is uninitialized).
    TPCANStatus RemoveReceiveEvent(TPCANHandle Channel, TAutoResetEvent &Event);

private:
    using InitializeFn = TPCANStatus (*)(TPCANHandle, TPCANBaudrate, TPCANType, uint32_t, uint16_t);
    using ChannelFn = TPCANStatus (*)(TPCANHandle);
    using ReadFn = TPCANStatus (*)(TPCANHandle, TPCANMsg *, TPCANTimestamp *);
    using WriteFn = TPCANStatus (*)(TPCANHandle, TPCANMsg *);
    using ValueFn = TPCANStatus (*)(TPCANHandle, TPCANParameter, void *, uint32_t);
    using InitializeFdFn = TPCANStatus (*)(TPCANHandle, TPCANBitrateFD);
    using ReadFdFn = TPCANStatus (*)(TPCANHandle, TPCANMsgFD *, TPCANTimestampFD *);
    using WriteFdFn = TPCANStatus (*)(TPCANHandle, TPCANMsgFD *);

    std::string m_path;
    std::string m_error;
    void *m_library = nullptr;  // dlopen handle
    InitializeFn m_initialize = nullptr;
    ChannelFn m_uninitialize = nullptr;
    ChannelFn m_reset = nullptr;
    ReadFn m_read = nullptr;
    WriteFn m_write = nullptr;
    ValueFn m_setValue = nullptr;
    ValueFn m_getValue = nullptr;
    InitializeFdFn m_initializeFd = nullptr;
    ReadFdFn m_readFd = nullptr;
    WriteFdFn m_writeFd = nullptr;
};
