// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pieces of a binary log file (.blf), as Vector's tools write it. All
// numbers are little-endian.
//
//   file header   "LOGG", its size (144), versions, file sizes, object count,
//                 start and end time as SYSTEMTIME (8 x uint16, local time)
//   objects       "LOBJ", header size, header version, object size, type,
//                 then (version 1) flags, client index, object version,
//                 uint64 time stamp; (version 2) flags, time stamp status,
//                 reserved, object version, uint64 time stamp, uint64
//                 original time stamp; then the object's body. After an
//                 object come (object size mod 4) bytes of padding.
//   log container an object whose body is a method (0 none, 2 zlib), the
//                 uncompressed size, and the (compressed) bytes of further
//                 objects. The objects form one stream across the
//                 containers: one may begin in a container and end in the next.

#include <cstdint>
#include <cstring>

namespace blf {

constexpr uint32_t FileHeaderSize = 144;
constexpr uint32_t BaseHeaderSize = 16;     // signature, header size and version, object size, type
constexpr uint32_t HeaderV1Size = 32;
constexpr uint32_t HeaderV2Size = 40;
constexpr uint32_t ContainerHeaderSize = 32; // base header + method, reserved, uncompressed size, reserved
constexpr uint32_t ContainerDataSize = 128 * 1024; // uncompressed bytes a written container holds

// Object types
constexpr uint32_t CanMessage = 1;
constexpr uint32_t CanError = 2;
constexpr uint32_t LogContainer = 10;
constexpr uint32_t CanErrorExt = 73;
constexpr uint32_t CanMessage2 = 86;
constexpr uint32_t CanFdMessage = 100;
constexpr uint32_t CanFdMessage64 = 101;
constexpr uint32_t CanFdError64 = 104;

// Header flags: the unit of the time stamp
constexpr uint32_t TimeTenMicroseconds = 1;
constexpr uint32_t TimeOneNanosecond = 2;

// Container compression methods
constexpr uint16_t Uncompressed = 0;
constexpr uint16_t Zlib = 2;

// CAN_MESSAGE / CAN_MESSAGE2 body: channel u16, flags u8, dlc u8, id u32 (bit 31: extended), data[8]
// (CAN_MESSAGE2 adds frame length u32, bit count u8, reserved u8, reserved u16)
constexpr uint32_t CanMessageBody = 16;
constexpr uint8_t FlagTx = 0x01;
constexpr uint8_t FlagRemote = 0x80;
constexpr uint32_t ExtendedId = 0x80000000u;

// CAN_FD_MESSAGE body: channel u16, flags u8 (as above), dlc u8, id u32, frame length u32,
// arbitration bit count u8, FD flags u8, valid data bytes u8, reserved u8, reserved u32, data[64]
constexpr uint32_t CanFdMessageBody = 84;
constexpr uint8_t FdFlagEdl = 0x01;
constexpr uint8_t FdFlagBrs = 0x02;
constexpr uint8_t FdFlagEsi = 0x04;

// CAN_FD_MESSAGE_64 body: channel u8, dlc u8, valid data bytes u8, tx count u8, id u32,
// frame length u32, flags u32, bit timing arbitration u32, bit timing data u32, time offset
// BRS u32, time offset CRC delimiter u32, bit count u16, direction u8, extended data offset u8,
// crc u32, then the valid data bytes
constexpr uint32_t CanFd64Fixed = 40;
constexpr uint32_t Fd64FlagRemote = 0x0010;
constexpr uint32_t Fd64FlagEdl = 0x1000;
constexpr uint32_t Fd64FlagBrs = 0x2000;
constexpr uint32_t Fd64FlagEsi = 0x4000;

// CAN_ERROR_EXT body: channel u16, length u16, flags u32, ecc u8, position u8, dlc u8,
// reserved u8, frame length u32, id u32, extended flags u16, reserved u16, data[8]
constexpr uint32_t CanErrorExtBody = 32;
// CAN_ERROR body: channel u16, length u16 (and, in newer files, a reserved u32)
constexpr uint32_t CanErrorBody = 4;

inline uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t u32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint64_t u64(const uint8_t *p) { return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32; }
inline void put16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t *p, uint32_t v) { put16(p, uint16_t(v)); put16(p + 2, uint16_t(v >> 16)); }
inline void put64(uint8_t *p, uint64_t v) { put32(p, uint32_t(v)); put32(p + 4, uint32_t(v >> 32)); }
inline bool isObjectSignature(const uint8_t *p) { return std::memcmp(p, "LOBJ", 4) == 0; }

// A name for the object types a reader meets most, for reports; nullptr for others.
const char *ObjectTypeName(uint32_t type);

} // namespace blf
