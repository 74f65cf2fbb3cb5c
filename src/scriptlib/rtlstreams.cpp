// SPDX-License-Identifier: GPL-3.0-or-later
// The streams of the runtime library. POSIX only: file descriptors, flock()
// for the share modes.

#include "scriptlib/rtlstreams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace {

std::string systemMessage(int error)
{
    return std::system_category().message(error);
}

RtlStreamError invalidPosition()
{
    return RtlStreamError("EStreamError", "Invalid stream position");
}

RtlStreamError invalidSize()
{
    return RtlStreamError("EStreamError", "Invalid stream size");
}

RtlStreamError expandError()
{
    return RtlStreamError("EStreamError", "Out of memory while expanding memory stream");
}

// Big transfers go in pieces the system calls take whole.
constexpr int64_t maxChunk = int64_t(1) << 30;

// Share modes on Linux are advisory flock() locks: they bind every stream of
// this program and other programs that lock too, not those that open the file
// without a lock. Exclusive and deny-read (flock cannot deny reading alone, so
// it denies everything) hold an exclusive lock, deny-write a shared one.
// Every open first checks that no lock held elsewhere denies its access: a
// writer needs the file free of locks, a reader free of exclusive ones.
// The errno of the failure, or 0.
int lockForShareMode(int fd, int share, bool writes)
{
    auto lock = [fd](int operation) { return ::flock(fd, operation | LOCK_NB) == 0 ? 0 : errno; };
    if (int error = lock(writes ? LOCK_EX : LOCK_SH))
        return error;
    switch (share) {
    case RtlFileMode::ShareExclusive:
    case RtlFileMode::ShareDenyRead:
        return lock(LOCK_EX);
    case RtlFileMode::ShareDenyWrite:
        return lock(LOCK_SH);
    default:
        ::flock(fd, LOCK_UN);
        return 0;
    }
}

} // namespace

// ---- RtlAbstractStream ----

namespace {
RtlStreamError abstractError()
{
    return RtlStreamError("EAbstractError", "Abstract error");
}
} // namespace

int64_t RtlAbstractStream::read(void *, int64_t)
{
    throw abstractError();
}

int64_t RtlAbstractStream::write(const void *, int64_t)
{
    throw abstractError();
}

int64_t RtlAbstractStream::seek(int64_t, Origin)
{
    throw abstractError();
}

void RtlAbstractStream::setSize(int64_t)
{
    throw abstractError();
}

// ---- RtlHandleStream ----

// Bytes moved by calling transfer(offset, chunk) until count are done, the
// end is reached or an error comes: pipes and terminals deliver in parts.
template<class Transfer>
int64_t transferAll(int64_t count, Transfer transfer)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = transfer(done, size_t(std::min(count - done, maxChunk)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t RtlHandleStream::read(void *buffer, int64_t count)
{
    auto *bytes = static_cast<char *>(buffer);
    return transferAll(count, [&](int64_t at, size_t n) { return ::read(m_handle, bytes + at, n); });
}

int64_t RtlHandleStream::write(const void *buffer, int64_t count)
{
    const auto *bytes = static_cast<const char *>(buffer);
    return transferAll(count, [&](int64_t at, size_t n) { return ::write(m_handle, bytes + at, n); });
}

int64_t RtlHandleStream::seek(int64_t offset, Origin origin)
{
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < FromBeginning || origin > FromEnd)
        throw RtlStreamError("EStreamError", "Invalid seek origin");
    const off_t at = ::lseek(m_handle, off_t(offset), whence[origin]);
    if (at < 0) {
        if (errno == EINVAL || errno == EOVERFLOW)
            throw invalidPosition();
        throw RtlStreamError("EStreamError", "Stream seek error. " + systemMessage(errno));
    }
    return at;
}

void RtlHandleStream::setSize(int64_t size)
{
    if (size < 0)
        throw invalidSize();
    if (::ftruncate(m_handle, off_t(size)) != 0)
        throw RtlStreamError("EStreamError", "Cannot set the stream size. " + systemMessage(errno));
    seek(size, FromBeginning);
}

// ---- RtlFileStream ----

RtlFileStream::RtlFileStream(const std::string &fileName, uint16_t mode, uint32_t rights)
    : RtlHandleStream(-1)
    , m_fileName(fileName)
{
    const bool create = (mode & RtlFileMode::Create) == RtlFileMode::Create;
    const int access = mode & 0x0F;
    const int share = mode & 0xF0;
    const std::string errorClass = create ? "EFCreateError" : "EFOpenError";
    auto fail = [&](const std::string &reason) {
        if (m_handle >= 0)
            ::close(m_handle);
        m_handle = -1;
        throw RtlStreamError(errorClass,
                             (create ? "Cannot create file \"" : "Cannot open file \"") + fileName + "\". " + reason);
    };

    const bool validMode = ((mode & 0xFF00) == 0 || create) && (create || access <= RtlFileMode::OpenReadWrite)
                           && share <= RtlFileMode::ShareDenyNone;
    if (!validMode)
        fail("Invalid file mode");
    int flags = O_CLOEXEC;
    if (create)
        flags |= O_RDWR | O_CREAT; // truncated below, once the lock is ours
    else if (access == RtlFileMode::OpenWrite)
        flags |= O_WRONLY;
    else if (access == RtlFileMode::OpenReadWrite)
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    const bool writes = create || access != RtlFileMode::OpenRead;

    m_handle = ::open(fileName.c_str(), flags, rights != 0 ? mode_t(rights) : mode_t(0666));
    if (m_handle < 0)
        fail(systemMessage(errno));
    struct stat info {};
    if (::fstat(m_handle, &info) != 0)
        fail(systemMessage(errno));
    if (S_ISDIR(info.st_mode)) // a folder opens read-only on Linux; it is no file to stream
        fail(systemMessage(EISDIR));
    if (int error = lockForShareMode(m_handle, share, writes))
        fail(error == EWOULDBLOCK ? "The file is locked by another open stream or program" : systemMessage(error));
    if (create && ::ftruncate(m_handle, 0) != 0)
        fail(systemMessage(errno));
}

RtlFileStream::~RtlFileStream()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

// ---- RtlCustomMemoryStream ----

int64_t RtlCustomMemoryStream::read(void *buffer, int64_t count)
{
    const int64_t size = int64_t(m_bytes.size());
    if (count <= 0 || m_position >= size)
        return 0;
    const int64_t n = std::min(count, size - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, size_t(n));
    m_position += n;
    return n;
}

int64_t RtlCustomMemoryStream::write(const void *, int64_t)
{
    return 0;
}

int64_t RtlCustomMemoryStream::seek(int64_t offset, Origin origin)
{
    int64_t base = 0;
    switch (origin) {
    case FromBeginning:
        break;
    case FromCurrent:
        base = m_position;
        break;
    case FromEnd:
        base = int64_t(m_bytes.size());
        break;
    default:
        throw RtlStreamError("EStreamError", "Invalid seek origin");
    }
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        throw invalidPosition();
    m_position = target;
    return target;
}

void RtlCustomMemoryStream::setSize(int64_t)
{
    throw RtlStreamError("EStreamError", "Cannot change the size of a read-only memory stream");
}

void RtlCustomMemoryStream::saveToStream(RtlStream &target)
{
    // a copy when saving into itself, which may move the bytes while writing
    const std::vector<uint8_t> copy = &target == this ? m_bytes : std::vector<uint8_t>();
    const std::vector<uint8_t> &bytes = &target == this ? copy : m_bytes;
    const int64_t size = int64_t(bytes.size());
    if (size > 0 && target.write(bytes.data(), size) != size)
        throw RtlStreamError("EWriteError", "Stream write error");
}

void RtlCustomMemoryStream::saveToFile(const std::string &fileName)
{
    RtlFileStream file(fileName, RtlFileMode::Create);
    saveToStream(file);
}

// ---- RtlMemoryStream ----

void RtlMemoryStream::resize(int64_t size)
{
    if (size > maxSize)
        throw expandError();
    try {
        m_bytes.resize(size_t(size)); // new bytes are zeros: the gap after a seek beyond the end
    } catch (const std::bad_alloc &) {
        throw expandError();
    } catch (const std::length_error &) {
        throw expandError();
    }
}

int64_t RtlMemoryStream::write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    int64_t end = 0;
    if (__builtin_add_overflow(m_position, count, &end))
        throw expandError();
    if (end > int64_t(m_bytes.size()))
        resize(end);
    std::memcpy(m_bytes.data() + m_position, buffer, size_t(count));
    m_position = end;
    return count;
}

void RtlMemoryStream::setSize(int64_t size)
{
    if (size < 0)
        throw invalidSize();
    resize(size);
    m_position = std::min(m_position, size);
}

void RtlMemoryStream::clear()
{
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_position = 0;
}

void RtlMemoryStream::loadFromStream(RtlStream &source)
{
    source.seek(0, FromBeginning);
    const int64_t size = streamSize(source);
    if (size > maxSize)
        throw expandError();
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc &) {
        throw expandError();
    }
    if (source.read(bytes.data(), size) != size)
        throw RtlStreamError("EReadError", "Stream read error");
    m_bytes = std::move(bytes);
    m_position = std::min(m_position, size);
}

void RtlMemoryStream::loadFromFile(const std::string &fileName)
{
    RtlFileStream file(fileName, RtlFileMode::OpenRead | RtlFileMode::ShareDenyWrite);
    loadFromStream(file);
}

int64_t streamPosition(RtlStream &stream)
{
    return stream.seek(0, RtlStream::FromCurrent);
}

int64_t streamSize(RtlStream &stream)
{
    const int64_t here = streamPosition(stream);
    const int64_t end = stream.seek(0, RtlStream::FromEnd);
    stream.seek(here, RtlStream::FromBeginning);
    return end;
}
