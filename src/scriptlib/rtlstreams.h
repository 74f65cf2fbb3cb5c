// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The streams of the runtime library: handle and file streams on POSIX file
// descriptors, memory streams on a byte vector. Failures are thrown as
// RtlStreamError naming the script exception class they become.

#include "scriptlib/rtlobjects.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class RtlStreamError : public engine::HostError
{
public:
    using engine::HostError::HostError;
};

// The Mode argument of TFileStream.Create: one access mode, or'ed with one
// share mode; fmCreate replaces the access mode.
namespace RtlFileMode {
constexpr uint16_t Create = 0xFF00;
constexpr uint16_t OpenRead = 0x00;
constexpr uint16_t OpenWrite = 0x01;
constexpr uint16_t OpenReadWrite = 0x02;
constexpr uint16_t ShareCompat = 0x00;
constexpr uint16_t ShareExclusive = 0x10;
constexpr uint16_t ShareDenyWrite = 0x20;
constexpr uint16_t ShareDenyRead = 0x30;
constexpr uint16_t ShareDenyNone = 0x40;
} // namespace RtlFileMode

// TStream.Create: a stream of no kind; every access is an abstract error.
class RtlAbstractStream : public RtlStream
{
public:
    int64_t read(void *buffer, int64_t count) override;
    int64_t write(const void *buffer, int64_t count) override;
    int64_t seek(int64_t offset, Origin origin) override;
    void setSize(int64_t size) override;
};

// A stream on a file descriptor the stream does not own.
class RtlHandleStream : public RtlStream
{
public:
    explicit RtlHandleStream(int handle)
        : m_handle(handle)
    {
    }
    int handle() const { return m_handle; }

    int64_t read(void *buffer, int64_t count) override;
    int64_t write(const void *buffer, int64_t count) override;
    int64_t seek(int64_t offset, Origin origin) override;
    // Also moves the position to the new end, as the file's own end moves.
    void setSize(int64_t size) override;

protected:
    int m_handle = -1;
};

// A stream on a file it opens by name and closes when it is destroyed.
class RtlFileStream : public RtlHandleStream
{
public:
    // mode: RtlFileMode values; rights: permission bits of a created file
    // (0: read and write for everyone, less the umask). Throws EFCreateError
    // or EFOpenError.
    RtlFileStream(const std::string &fileName, uint16_t mode, uint32_t rights = 0);
    ~RtlFileStream() override;
    const std::string &fileName() const { return m_fileName; }

private:
    std::string m_fileName;
};

// TCustomMemoryStream: bytes in memory that are read, not written.
class RtlCustomMemoryStream : public RtlStream
{
public:
    int64_t read(void *buffer, int64_t count) override;
    int64_t write(const void *buffer, int64_t count) override; // 0: read-only
    // Any position from 0 on; reads beyond the end give nothing.
    int64_t seek(int64_t offset, Origin origin) override;
    void setSize(int64_t size) override; // throws: read-only

    const std::vector<uint8_t> &bytes() const { return m_bytes; }
    void saveToStream(RtlStream &target); // writes all bytes at the target's position
    void saveToFile(const std::string &fileName);

protected:
    std::vector<uint8_t> m_bytes;
    int64_t m_position = 0;
};

// TMemoryStream: grows on writes past the end (a gap after a seek beyond the
// end reads as zeros).
class RtlMemoryStream : public RtlCustomMemoryStream
{
public:
    // Larger sizes are refused as "Out of memory while expanding memory stream".
    static constexpr int64_t maxSize = 0x7FFFFFFF;

    // Throws EStreamError when the stream would outgrow maxSize or memory.
    int64_t write(const void *buffer, int64_t count) override;
    // The position stays unless it was beyond the new end.
    void setSize(int64_t size) override;

    void clear();
    // The whole source from its beginning; this stream's position stays.
    void loadFromStream(RtlStream &source);
    void loadFromFile(const std::string &fileName);

private:
    void resize(int64_t size);
};

// TStream.Position and TStream.Size of any stream, through its Seek.
int64_t streamPosition(RtlStream &stream);
int64_t streamSize(RtlStream &stream);
