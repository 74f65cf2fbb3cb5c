// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/fakepcan/fakepcan.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Stands in for the CAN library with per-handle channels kept in one map. A test queues read
// results and sets failures through the fakepcan functions; the driver opens, reads and writes the
// same channels through the extern "C" functions. The two sides share the map, the failures, the
// call counter and the clock, so each entry point takes the one mutex before it touches them. The
// helpers initialize, nextRead, writeChannel and updateSignal take no lock and rely on their
// caller holding it. A channel's queue exists apart from its open state, so results pushed before
// CAN_Initialize wait for the first read.
struct QueuedRead {
    TPCANStatus status;
    TPCANMsgFD message;
};

struct Channel {
    fakepcan::ChannelState state;
    std::deque<QueuedRead> queue;
    int eventFd = -1;        // readable while the queue holds something
    bool signalled = false;  // eventFd is readable
};

std::mutex mutex;
std::map<TPCANHandle, Channel> channels;
fakepcan::Failures failures;
int calls = 0;
uint32_t clockMs = 0;  // time stamps of the simulated reads

// Three separate handle blocks of 8, 8 and 2: 0x48 is accepted, 0x49 lies between two blocks and
// is refused.
bool validHandle(TPCANHandle h)
{
    return (h >= 0x41 && h <= 0x48) || (h >= 0x51 && h <= 0x58) || (h >= 0x61 && h <= 0x62);
}

// Keeps the descriptor readable exactly while there is something to read.
void updateSignal(Channel &c)
{
    // A closed channel has no descriptor; initialize calls this again after creating one, so
    // results queued meanwhile are still signalled.
    if (c.eventFd < 0)
        return;
    // A simulated read failure counts as something to read even with an empty queue, so a reader
    // waiting on the descriptor wakes up and meets the error.
    const bool wanted = !c.queue.empty() || failures.read != PCAN_ERROR_OK;
    // Writing only on the change from idle to signalled keeps the eventfd counter at 1 at most, so
    // one read below clears it.
    if (wanted && !c.signalled) {
        const uint64_t one = 1;
        if (::write(c.eventFd, &one, sizeof one) == sizeof one)
            c.signalled = true;
    } else if (!wanted && c.signalled) {
        // Reading an eventfd returns its counter and sets it back to 0, which ends the readable
        // state.
        uint64_t value;
        if (::read(c.eventFd, &value, sizeof value) == sizeof value)
            c.signalled = false;
    }
}

} // namespace

namespace fakepcan {

void reset()
{
    std::lock_guard lock(mutex);
    // The descriptors are plain ints that the map does not close by itself, so this must come
    // before clear().
    for (auto &[handle, c] : channels)
        if (c.eventFd >= 0)
            ::close(c.eventFd);
    channels.clear();
    failures = {};
    calls = 0;
}

void setFailures(const Failures &f)
{
    std::lock_guard lock(mutex);
    failures = f;
    // Setting or clearing the read failure changes what counts as readable, so open channels are
    // signalled anew at once.
    for (auto &[handle, c] : channels)
        updateSignal(c);
}

void push(TPCANHandle handle, const TPCANMsg &message, TPCANStatus status)
{
    // Both kinds of message share one queue of FD messages; a classic one fills the first bytes of
    // DATA and its length goes into DLC. The lock is left to pushFd, because std::mutex must not
    // be locked twice by one thread.
    TPCANMsgFD fd;
    fd.ID = message.ID;
    fd.MSGTYPE = message.MSGTYPE;
    fd.DLC = message.LEN;
    std::memcpy(fd.DATA, message.DATA, sizeof message.DATA);
    pushFd(handle, fd, status);
}

void pushFd(TPCANHandle handle, const TPCANMsgFD &message, TPCANStatus status)
{
    std::lock_guard lock(mutex);
    // operator[] creates the entry for a handle not seen before, which is what allows pushing to a
    // channel nobody has opened.
    Channel &c = channels[handle];
    c.queue.push_back({status, message});
    c.state.queued = c.queue.size();
    updateSignal(c);
}

void pushStatus(TPCANHandle handle, TPCANStatus busState)
{
    TPCANMsg message;
    message.MSGTYPE = PCAN_MESSAGE_STATUS;
    message.LEN = 4;
    // Only the low byte of the state fits here; the full value travels as the status of the read.
    message.DATA[3] = uint8_t(busState);
    push(handle, message, busState);
}

ChannelState channel(TPCANHandle handle)
{
    std::lock_guard lock(mutex);
    // Returns a copy made under the lock, so a test holds a snapshot that later driver calls do
    // not change. Asking for an unknown handle creates an entry with default values.
    return channels[handle].state;
}

int libraryCalls()
{
    std::lock_guard lock(mutex);
    return calls;
}

} // namespace fakepcan

namespace {

// Common part of both open calls; the order of the checks decides the answer. An illegal handle
// leaves no entry behind, while a call on a legal handle is counted in initializeCalls even if it
// then fails.
TPCANStatus initialize(TPCANHandle handle, bool fd, TPCANBaudrate btr0btr1, const char *bitrateFd)
{
    ++calls;
    if (!validHandle(handle))
        return fakepcan::IllegalHandle;
    Channel &c = channels[handle];
    ++c.state.initializeCalls;
    if (failures.initialize != PCAN_ERROR_OK)
        return failures.initialize;
    if (c.state.initialized)
        return fakepcan::AlreadyInitialized;
    if (fd && (!bitrateFd || std::strncmp(bitrateFd, "f_clock", 7) != 0))
        return fakepcan::IllegalParameterValue;
    c.state.initialized = true;
    c.state.fd = fd;
    c.state.baudrate = btr0btr1;
    c.state.bitrateFd = fd ? bitrateFd : "";
    c.eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // A new eventfd starts at 0, so the flag has to start at false too; otherwise updateSignal
    // would take the descriptor for readable and never write to it.
    c.signalled = false;
    updateSignal(c);
    return PCAN_ERROR_OK;
}

// The next read of an initialized channel of the mode asked for; nullptr with the status to answer.
const QueuedRead *nextRead(TPCANHandle handle, bool fd, TPCANStatus &answer, QueuedRead &next)
{
    ++calls;
    auto it = channels.find(handle);
    if (it == channels.end() || !it->second.state.initialized) {
        answer = fakepcan::NotInitialized;
        return nullptr;
    }
    Channel &c = it->second;
    // Counted before the checks below, so reads that find the queue empty or meet a simulated
    // failure count as well.
    ++c.state.readCalls;
    if (c.state.fd != fd) {
        answer = fakepcan::IllegalOperation;
        return nullptr;
    }
    // Answered before the queue is looked at, so queued messages survive the failure and can be
    // read once it is cleared.
    if (failures.read != PCAN_ERROR_OK) {
        answer = failures.read;
        return nullptr;
    }
    if (c.queue.empty()) {
        answer = PCAN_ERROR_QRCVEMPTY;
        return nullptr;
    }
    // Copied into the caller's storage because pop_front destroys the element; the pointer
    // returned refers to that copy.
    next = c.queue.front();
    c.queue.pop_front();
    c.state.queued = c.queue.size();
    updateSignal(c);
    ++clockMs;
    // May be an error status together with a valid message, as for results from pushStatus.
    // Callers therefore test the pointer, not the status, to learn whether there is a message.
    answer = next.status;
    return &next;
}

// The channel to write to in the mode asked for; nullptr with the status to answer.
Channel *writeChannel(TPCANHandle handle, bool fd, TPCANStatus &answer)
{
    ++calls;
    auto it = channels.find(handle);
    if (it == channels.end() || !it->second.state.initialized) {
        answer = fakepcan::NotInitialized;
        return nullptr;
    }
    Channel &c = it->second;
    // Counted before the mode and failure checks, so a refused write shows up in writeCalls but
    // not among the written messages.
    ++c.state.writeCalls;
    if (c.state.fd != fd) {
        answer = fakepcan::IllegalOperation;
        return nullptr;
    }
    if (failures.write != PCAN_ERROR_OK) {
        answer = failures.write;
        return nullptr;
    }
    answer = PCAN_ERROR_OK;
    return &c;
}

} // namespace

extern "C" {


TPCANStatus CAN_Initialize(TPCANHandle handle, TPCANBaudrate btr0btr1, TPCANType, uint32_t, uint16_t)
{
    std::lock_guard lock(mutex);
    return initialize(handle, false, btr0btr1, nullptr);
}

TPCANStatus CAN_Uninitialize(TPCANHandle handle)
{
    std::lock_guard lock(mutex);
    ++calls;
    auto it = channels.find(handle);
    if (it == channels.end() || !it->second.state.initialized)
        return fakepcan::NotInitialized;
    Channel &c = it->second;
    // The queue is left as it is: unread messages are still there after the next CAN_Initialize.
    ++c.state.uninitializeCalls;
    c.state.initialized = false;
    if (c.eventFd >= 0)
        ::close(c.eventFd);
    // With -1 updateSignal leaves the channel alone, so later pushes do not write to a descriptor
    // number the system may have given to something else.
    c.eventFd = -1;
    c.signalled = false;
    return PCAN_ERROR_OK;
}

TPCANStatus CAN_Reset(TPCANHandle handle)
{
    std::lock_guard lock(mutex);
    ++calls;
    auto it = channels.find(handle);
    if (it == channels.end() || !it->second.state.initialized)
        return fakepcan::NotInitialized;
    ++it->second.state.resetCalls;
    return PCAN_ERROR_OK;
}

TPCANStatus CAN_Read(TPCANHandle handle, TPCANMsg *message, TPCANTimestamp *timestamp)
{
    std::lock_guard lock(mutex);
    TPCANStatus answer;
    QueuedRead next;
    if (!nextRead(handle, false, answer, next))
        return answer;
    message->ID = next.message.ID;
    message->MSGTYPE = next.message.MSGTYPE;
    message->LEN = next.message.DLC;
    std::memcpy(message->DATA, next.message.DATA, sizeof message->DATA);
    if (timestamp) {
        // The clock advances by one per message taken, whatever the channel: the third message
        // read gets 3 ms and 500 µs.
        timestamp->millis = clockMs;
        timestamp->millis_overflow = 0;
        timestamp->micros = 500;
    }
    return answer;
}

TPCANStatus CAN_Write(TPCANHandle handle, TPCANMsg *message)
{
    std::lock_guard lock(mutex);
    TPCANStatus answer;
    if (Channel *c = writeChannel(handle, false, answer))
        c->state.written.push_back(*message);
    return answer;
}

#ifndef FAKEPCAN_WITHOUT_FD
// These three functions can be left out of the build, which gives a library that exports the
// classic calls alone.
TPCANStatus CAN_InitializeFD(TPCANHandle handle, TPCANBitrateFD bitrate)
{
    std::lock_guard lock(mutex);
    return initialize(handle, true, 0, bitrate);
}

TPCANStatus CAN_ReadFD(TPCANHandle handle, TPCANMsgFD *message, TPCANTimestampFD *timestamp)
{
    std::lock_guard lock(mutex);
    TPCANStatus answer;
    QueuedRead next;
    if (!nextRead(handle, true, answer, next))
        return answer;
    *message = next.message;
    // The same time as in CAN_Read, as one number of microseconds: clock 3 gives 3500.
    if (timestamp)
        *timestamp = uint64_t(clockMs) * 1000 + 500;
    return answer;
}

TPCANStatus CAN_WriteFD(TPCANHandle handle, TPCANMsgFD *message)
{
    std::lock_guard lock(mutex);
    TPCANStatus answer;
    if (Channel *c = writeChannel(handle, true, answer))
        c->state.writtenFd.push_back(*message);
    return answer;
}
#endif

TPCANStatus CAN_SetValue(TPCANHandle handle, TPCANParameter, void *, uint32_t)
{
    std::lock_guard lock(mutex);
    ++calls;
    return validHandle(handle) ? PCAN_ERROR_OK : fakepcan::IllegalHandle;
}

TPCANStatus CAN_GetValue(TPCANHandle handle, TPCANParameter parameter, void *buffer, uint32_t length)
{
    std::lock_guard lock(mutex);
    ++calls;
    auto it = channels.find(handle);
    if (it == channels.end() || !it->second.state.initialized)
        return fakepcan::NotInitialized;
    if (parameter != PCAN_RECEIVE_EVENT || length < sizeof(int))
        return fakepcan::IllegalHandle;
    if (failures.receiveEvent != PCAN_ERROR_OK)
        return failures.receiveEvent;
    // Hands out the number of the descriptor, not ownership: CAN_Uninitialize closes it, so it
    // must not be watched or closed by the caller after that.
    std::memcpy(buffer, &it->second.eventFd, sizeof(int));
    return PCAN_ERROR_OK;
}

} // extern "C"
