// SPDX-License-Identifier: GPL-3.0-or-later
// The PEAK driver against the simulated PCAN-Basic library (fakepcan).

#include "can/candriverfactory.h"
#include "can/fakepcan/fakepcan.h"
#include "can/peakdriver.h"
#include "timing/testapp.h"
#include "timing/timemanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// TCanMsg is packed: its wider fields are compared as copies (+msg.id), since
// the assertions bind references.

namespace {

// Runs the driver against a simulated library that the test steers from the other side: it queues
// messages and failures, lets the driver connect, read or send, and then compares the recorded
// events with the counters of the simulated channel. Received frames reach the handlers on the
// main thread, so a test has to serve events, or call ReadMessages itself, before it can expect
// any. The cases cover opening and closing, conversion in both directions, and the limits that
// keep a failing or flooding adapter from blocking the program.
TPCANMsg pcanMsg(uint32_t id, TPCANMessageType type, uint8_t len, std::initializer_list<uint8_t> bytes)
{
    TPCANMsg m;
    m.ID = id;
    m.MSGTYPE = type;
    m.LEN = len;
    // The list is independent of LEN, so a test can place bytes behind the valid length and check
    // that the driver drops them.
    int i = 0;
    for (uint8_t b : bytes)
        m.DATA[i++] = b;
    return m;
}

// Keeps one list per event. The order within a list is that of the events; the order between lists
// is not recorded.
struct Recorder {
    std::vector<TCanMsg> received, transmitted;
    std::vector<int> busErrors;
    void onReceived(TCanDriver *, const TCanMsg &m) { received.push_back(m); }
    void onTransmitted(TCanDriver *, const TCanMsg &m) { transmitted.push_back(m); }
    void onBusError(TCanDriver *, int32_t code) { busErrors.push_back(code); }
    // The driver calls back through this pointer, so the recorder must not move or go away while
    // the driver can still raise events.
    void attach(TCanDriver &d)
    {
        d.OnMsgReceived = TCanMsgEvent::bind<&Recorder::onReceived>(this);
        d.OnMsgTransmitted = TCanMsgEvent::bind<&Recorder::onTransmitted>(this);
        d.OnBusError = TCanErrorEvent::bind<&Recorder::onBusError>(this);
    }
};

class PeakDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        // The simulated library lives as long as the test program, so channels, failures and
        // counters of the test before would otherwise carry over.
        fakepcan::reset();
    }
    // USB channel 1 on the simulated library.
    std::unique_ptr<TPeakDriver> makeDriver(int hardware = hwPeakUsb, int channel = 1)
    {
        // Loads the same library the test is linked to, so the driver and the fakepcan functions
        // work on the same channels.
        auto d = std::make_unique<TPeakDriver>(hardware, channel, FAKEPCAN_PATH);
        rec.attach(*d);
        return d;
    }
    // The handle behind the defaults of makeDriver: the USB handles start at 0x51 for channel 1.
    static constexpr TPCANHandle usb1 = 0x51;
    // A member of the fixture, so it outlives the driver a test holds as a local variable. Frames
    // can still be delivered while that driver is being destroyed.
    Recorder rec;
};

// Returns nullopt on success and only then writes the handle; after an error the caller's value is
// unchanged.
std::optional<std::string> constructionError(int hardware, int channel, TPCANHandle *handle = nullptr)
{
    try {
        TPeakDriver driver(hardware, channel, FAKEPCAN_PATH);
        if (handle)
            *handle = driver.channelHandle();
        return std::nullopt;
    } catch (const std::runtime_error &e) {
        return std::string(e.what());
    }
}

} // namespace

TEST_F(PeakDriverTest, ChannelHandlesAndConstructionErrors)
{
    const std::string hw = "Hardware not supported by TPeakDriver";
    const std::string ch = "Channel not supported by TPeakDriver";
    // The handle is the base of the bus plus the channel: 0x50 + 8 gives 0x58, 0x60 + 2 gives
    // 0x62. Channel 256 + 1 has the low byte 1 and would be accepted if it were cut to a byte
    // first. In row 3/99 both arguments are wrong and the hardware is reported.
    const struct {
        int hardware, channel;
        TPCANHandle handle;
        std::optional<std::string> error;
    } cases[] = {
        {0, 1, 0x51, std::nullopt}, {0, 8, 0x58, std::nullopt}, {1, 1, 0x41, std::nullopt},
        {1, 8, 0x48, std::nullopt}, {2, 1, 0x61, std::nullopt}, {2, 2, 0x62, std::nullopt},
        {0, 9, 0, ch},  {0, 0, 0, ch}, {1, 9, 0, ch}, {2, 3, 0, ch}, {2, 256 + 1, 0, ch},
        {3, 1, 0, hw},  {3, 99, 0, hw}, {-1, 1, 0, hw},
    };
    for (const auto &c : cases) {
        TPCANHandle handle = 0;
        EXPECT_EQ(constructionError(c.hardware, c.channel, &handle), c.error) << c.hardware << "/" << c.channel;
        // The handle is left at 0 when construction fails, so it is compared for the valid rows
        // alone.
        if (!c.error)
            EXPECT_EQ(handle, c.handle) << c.hardware << "/" << c.channel;
    }
}

TEST_F(PeakDriverTest, FactoryCreatesPeakDriversAndCountsTheirChannels)
{
    std::unique_ptr<TCanDriver> driver;
    // The factory returns the base type, so the cast below is what shows which driver it created.
    ASSERT_TRUE(CreateCanDriver(driver, hwPeakPcCard, 2, FAKEPCAN_PATH));
    EXPECT_NE(dynamic_cast<TPeakDriver *>(driver.get()), nullptr);
    EXPECT_THROW(CreateCanDriver(driver, hwPeakUsb, 9), std::runtime_error);
    EXPECT_EQ(TPeakDriver::GetChannelCount(hwPeakUsb), 8);
    EXPECT_EQ(TPeakDriver::GetChannelCount(hwPeakPci), 8);
    EXPECT_EQ(TPeakDriver::GetChannelCount(hwPeakPcCard), 2);
    // The count can also be asked for hardware this driver does not serve.
    EXPECT_EQ(TPeakDriver::GetChannelCount(hwLoopback), 1);
}

TEST_F(PeakDriverTest, BitRateCodes)
{
    const TPCANBaudrate codes[] = {0x0014, 0x0016, 0x001C, 0x011C, 0x031C, 0x432F,
                                   0x852B, 0x8B2F, 0x532F, 0x672F, 0x7F7F};
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(TPeakDriver::GetPcanBaudrate(i), codes[i]) << i;
    // Indexes on either side of the table fall back to 0x001C, the code of index 2.
    EXPECT_EQ(TPeakDriver::GetPcanBaudrate(-1), 0x001C);
    EXPECT_EQ(TPeakDriver::GetPcanBaudrate(11), 0x001C);

    auto driver = makeDriver();
    driver->SetBaudrate(11);
    ASSERT_TRUE(driver->Connect());
    EXPECT_EQ(fakepcan::channel(usb1).baudrate, 0x001C);  // opens at 500 kbit/s
    EXPECT_EQ(driver->GetBaudrate(), 0u);                  // while reporting 0
}

TEST_F(PeakDriverTest, ConnectOpensTheChannelAndDiscardsQueuedFrames)
{
    for (uint32_t id = 1; id <= 5; ++id)
        fakepcan::push(usb1, pcanMsg(id, PCAN_MESSAGE_STANDARD, 1, {1}));
    // The frames are queued before the driver exists and count as old: Connect has to read them
    // away without raising events.
    auto driver = makeDriver();
    ASSERT_TRUE(driver->Connect());
    const auto state = fakepcan::channel(usb1);
    EXPECT_TRUE(state.initialized);
    EXPECT_EQ(state.baudrate, 0x001C);
    EXPECT_EQ(state.queued, 0u);
    EXPECT_EQ(state.readCalls, 6);  // five frames and the empty answer
    EXPECT_EQ(state.resetCalls, 1);
    EXPECT_TRUE(driver->IsConnected());
    // Gives a late hand-over the time to arrive; without serving events the empty list would prove
    // nothing.
    serveEventsFor(30ms);
    EXPECT_TRUE(rec.received.empty());
}

TEST_F(PeakDriverTest, ConnectFailures)
{
    {
        // The library refuses to open the channel. The error text has to carry both an explanation
        // and the code in hex, so a user can look it up.
        fakepcan::setFailures({.initialize = 0x4000000});
        auto driver = makeDriver();
        EXPECT_FALSE(driver->Connect());
        EXPECT_FALSE(driver->IsConnected());
        EXPECT_NE(driver->ConnectError().find("No PEAK adapter answers"), std::string::npos) << driver->ConnectError();
        EXPECT_NE(driver->ConnectError().find("0x4000000"), std::string::npos);
    }
    {
        // Installing the receive event fails: the channel is closed again.
        fakepcan::reset();
        // Here the open call succeeds and the step after it fails, so the driver has to undo the
        // first one; the single uninitialize call below shows that it did.
        fakepcan::setFailures({.receiveEvent = 0x8000});
        auto driver = makeDriver();
        EXPECT_FALSE(driver->Connect());
        EXPECT_FALSE(driver->IsConnected());
        EXPECT_NE(driver->ConnectError().find("receive event"), std::string::npos);
        EXPECT_FALSE(fakepcan::channel(usb1).initialized);
        EXPECT_EQ(fakepcan::channel(usb1).uninitializeCalls, 1);
    }
}

TEST_F(PeakDriverTest, MissingOrIncompleteLibraryOnlyFailsConnect)
{
    // The first path does not exist. The second is a real library that loads but has none of the
    // CAN functions, so looking them up has to fail as well.
    for (const char *path : {"/nonexistent/libpcanbasic.so", "libm.so.6"}) {
        // Construction does not throw for a library that cannot be used; the problem is reported
        // when connecting.
        TPeakDriver driver(hwPeakUsb, 1, path);
        EXPECT_FALSE(driver.Connect()) << path;
        EXPECT_FALSE(driver.IsConnected());
        EXPECT_FALSE(driver.library().LoadError().empty());
        // The output window says what is missing, not only that the start failed.
        EXPECT_NE(driver.ConnectError().find("library"), std::string::npos);
        EXPECT_NE(driver.ConnectError().find(path), std::string::npos);
        EXPECT_NE(driver.ConnectError().find(driver.library().LoadError()), std::string::npos);
        EXPECT_FALSE(driver.Transmit(TCanMsg{}));
    }
    // Without a path argument the driver takes the default library name; it is not connected here,
    // so that library need not be installed.
    TPeakDriver vendorDefault(hwPeakPci, 1);
    EXPECT_EQ(vendorDefault.library().LibraryPath(), TPcanBasic::DefaultLibrary);
}

TEST_F(PeakDriverTest, ReceivedDataFramesArriveInOrderOnTheMainThread)
{
    TTimeManager tm;
    auto driver = makeDriver();
    driver->SetTimeManager(&tm);
    ASSERT_TRUE(driver->Connect());
    // The time has to pass 0 first, or the check for a timestamp above 0 could fail for the first
    // frame.
    ASSERT_TRUE(serveEventsUntil([&] { return tm.GetTimestamp() > 0; }));

    std::thread::id receivedOn;
    fakepcan::push(usb1, pcanMsg(0x123, PCAN_MESSAGE_STANDARD, 3, {1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    fakepcan::push(usb1, pcanMsg(0x124, PCAN_MESSAGE_RTR, 4, {0xEE}));  // remote frame
    fakepcan::push(usb1, pcanMsg(0x1ABCDEF0, PCAN_MESSAGE_EXTENDED, 8, {8, 7, 6, 5, 4, 3, 2, 1}));
    fakepcan::push(usb1, pcanMsg(0x1ABCDEF1, 0x03, 2, {9, 9}));  // extended remote frame
    fakepcan::push(usb1, pcanMsg(0x7FF, PCAN_MESSAGE_STANDARD, 0, {0xEE, 0xEE}));
    fakepcan::push(usb1, pcanMsg(0, PCAN_MESSAGE_STATUS, 4, {}));  // status without error: the state, no frame
    // Can replace the recorder's handler after the frames were pushed, because no events are
    // served in between and so nothing has been delivered yet.
    auto onReceived = [&](TCanDriver *, const TCanMsg &m) {
        receivedOn = std::this_thread::get_id();
        rec.received.push_back(m);
    };
    driver->OnMsgReceived = TCanMsgEvent::fromCallable(onReceived);
    ASSERT_TRUE(serveEventsUntil([&] { return rec.received.size() >= 5; }));
    // Five frames are already there; this extra time would let a sixth appear if the status
    // message were passed on as a frame.
    serveEventsFor(20ms);

    ASSERT_EQ(rec.received.size(), 5u);
    // Reading is triggered from a thread of the driver, but the handler has to run on the thread
    // that serves the events.
    EXPECT_EQ(receivedOn, std::this_thread::get_id());
    const TCanMsg &a = rec.received[0], &r = rec.received[1], &b = rec.received[2], &rx = rec.received[3],
                  &c = rec.received[4];
    EXPECT_EQ(+a.id, 0x123u);
    EXPECT_FALSE(a.ext);
    EXPECT_FALSE(a.remote);
    EXPECT_EQ(a.dlc, 3);
    // The message was queued with 0xEE behind its three valid bytes, so zeros here mean the driver
    // cleared them and did not copy the whole field.
    const uint8_t aData[8] = {1, 2, 3, 0, 0, 0, 0, 0};  // bytes beyond dlc are 0
    EXPECT_EQ(0, std::memcmp(a.data, aData, 8));
    // Remote frames: the length they ask for, no data.
    EXPECT_EQ(+r.id, 0x124u);
    EXPECT_TRUE(r.remote);
    EXPECT_FALSE(r.ext);
    EXPECT_EQ(r.dlc, 4);
    EXPECT_EQ(r.data[0], 0);
    EXPECT_EQ(+rx.id, 0x1ABCDEF1u);
    EXPECT_TRUE(rx.remote);
    EXPECT_TRUE(rx.ext);
    EXPECT_EQ(rx.dlc, 2);
    EXPECT_EQ(rx.data[0], 0);
    EXPECT_EQ(+b.id, 0x1ABCDEF0u);
    EXPECT_TRUE(b.ext);
    EXPECT_EQ(b.dlc, 8);
    EXPECT_EQ(b.data[0], 8);
    EXPECT_EQ(b.data[7], 1);
    EXPECT_EQ(+c.id, 0x7FFu);
    EXPECT_EQ(c.dlc, 0);
    EXPECT_EQ(c.data[0], 0);
    EXPECT_GT(+a.timestamp, 0);
    EXPECT_GE(+b.timestamp, +a.timestamp);
    EXPECT_GE(+c.timestamp, +b.timestamp);
    // The status message had no error status, so it must not be reported as a bus error either.
    EXPECT_TRUE(rec.busErrors.empty());
}

TEST_F(PeakDriverTest, BusOffStatusRaisesBusError)
{
    auto driver = makeDriver();
    ASSERT_TRUE(driver->Connect());
    fakepcan::push(usb1, pcanMsg(0, PCAN_MESSAGE_STATUS, 4, {}), PCAN_ERROR_BUSOFF);
    // Queued behind the status message, so its arrival proves that the status was handled before
    // the checks below, and that reception goes on after bus off.
    fakepcan::push(usb1, pcanMsg(0x10, PCAN_MESSAGE_STANDARD, 1, {5}));
    ASSERT_TRUE(serveEventsUntil([&] { return rec.received.size() == 1; }));
    ASSERT_EQ(rec.busErrors.size(), 1u);
    EXPECT_EQ(rec.busErrors[0], 0);
}

// A bus that flaps between light and heavy errors sends status messages without
// end; the adapter answers every read, so reception goes on.
TEST_F(PeakDriverTest, StatusMessagesAreNoFailedReads)
{
    // Status messages before the start do not cut the drain short either.
    for (int i = 0; i < 2 * TPeakDriver::MaxConsecutiveReadErrors; ++i)
        fakepcan::pushStatus(usb1, PCAN_ERROR_BUSLIGHT);
    // Sits behind twice as many status messages as failed reads are allowed. A drain that counted
    // them as failures would stop early and leave this frame in the queue.
    fakepcan::push(usb1, pcanMsg(0x01, PCAN_MESSAGE_STANDARD, 1, {1}));
    auto driver = makeDriver();
    ASSERT_TRUE(driver->Connect());
    EXPECT_EQ(fakepcan::channel(usb1).queued, 0u) << "everything waiting before the start was drained";

    for (int i = 0; i < 3 * TPeakDriver::MaxConsecutiveReadErrors; ++i)
        fakepcan::pushStatus(usb1, i % 2 ? PCAN_ERROR_BUSHEAVY : PCAN_ERROR_BUSLIGHT);
    // The same test for a connected driver, with three times the limit in front. The frame arrives
    // only if reading went on through all the status messages.
    fakepcan::push(usb1, pcanMsg(0x10, PCAN_MESSAGE_STANDARD, 1, {5}));
    ASSERT_TRUE(serveEventsUntil([&] { return rec.received.size() == 1; }));
    EXPECT_FALSE(driver->ReceptionFailed());
    EXPECT_EQ(+rec.received[0].id, 0x10u);
    EXPECT_TRUE(rec.busErrors.empty()) << "only bus off is a bus error";

    fakepcan::push(usb1, pcanMsg(0x11, PCAN_MESSAGE_STANDARD, 0, {}));
    ASSERT_TRUE(serveEventsUntil([&] { return rec.received.size() == 2; }));
    EXPECT_FALSE(driver->ReceptionFailed());
}

TEST_F(PeakDriverTest, TransmitWritesTheValidBytesOnly)
{
    auto driver = makeDriver();
    ASSERT_TRUE(driver->Connect());
    TCanMsg msg;
    msg.id = 0x1234567;
    msg.ext = true;
    msg.dlc = 3;
    for (int i = 0; i < 8; ++i)
        msg.data[i] = uint8_t(0xA0 + i);
    ASSERT_TRUE(driver->Transmit(msg));
    // Sent with no valid bytes but a filled data field, so the zeros expected below have to come
    // from the driver.
    TCanMsg empty;
    empty.id = 0x12;
    std::memset(empty.data, 0x55, 8);
    ASSERT_TRUE(driver->Transmit(empty));

    const auto written = fakepcan::channel(usb1).written;
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].ID, 0x1234567u);
    EXPECT_EQ(written[0].MSGTYPE, PCAN_MESSAGE_EXTENDED);
    EXPECT_EQ(written[0].LEN, 3);
    const uint8_t sent[8] = {0xA0, 0xA1, 0xA2, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(written[0].DATA, sent, 8));
    EXPECT_EQ(written[1].MSGTYPE, PCAN_MESSAGE_STANDARD);
    EXPECT_EQ(written[1].LEN, 0);

    // The event reports the frame as it was sent, after the unused bytes were cleared, and not the
    // message passed in.
    ASSERT_EQ(rec.transmitted.size(), 2u);
    EXPECT_EQ(0, std::memcmp(rec.transmitted[0].data, sent, 8)) << "bytes 3 to 7 zeroed in the copy";
    EXPECT_EQ(rec.transmitted[0].dlc, 3);
    const uint8_t zeros[8] = {};
    EXPECT_EQ(0, std::memcmp(rec.transmitted[1].data, zeros, 8));
    EXPECT_EQ(+rec.transmitted[1].timestamp, 0);  // no time manager
    EXPECT_TRUE(rec.received.empty()) << "an adapter does not hear its own frames";
}

TEST_F(PeakDriverTest, RefusedOrDisconnectedTransmitRaisesNothing)
{
    auto driver = makeDriver();
    // The counter covers the calls of all library functions, so an unchanged value means the
    // driver decided by itself.
    const int callsBefore = fakepcan::libraryCalls();
    EXPECT_FALSE(driver->Transmit(TCanMsg{}));
    EXPECT_EQ(fakepcan::libraryCalls(), callsBefore) << "no library call while disconnected";

    ASSERT_TRUE(driver->Connect());
    fakepcan::setFailures({.write = 0x1});
    EXPECT_FALSE(driver->Transmit(TCanMsg{}));
    // The simulation counts the attempt before it answers the failure: the library was asked once,
    // refused, and no transmitted event followed.
    EXPECT_EQ(fakepcan::channel(usb1).writeCalls, 1);
    EXPECT_TRUE(rec.transmitted.empty());
}

TEST_F(PeakDriverTest, IdentifiersTheirFrameFormatCannotHoldNeverReachTheAdapter)
{
    auto driver = makeDriver();
    ASSERT_TRUE(driver->Connect());
    // Each identifier is one above the limit of its format: 0x7FF for standard, 0x1FFFFFFF for
    // extended frames. The first appears twice to tell frames from identifiers in the statistics.
    for (const auto &[id, ext] : {std::pair{0x800u, false}, {0x800u, false}, {0x20000000u, true}}) {
        TCanMsg msg;
        msg.id = id;
        msg.ext = ext;
        EXPECT_FALSE(driver->Transmit(msg));
    }
    EXPECT_EQ(fakepcan::channel(usb1).writeCalls, 0);
    EXPECT_TRUE(rec.transmitted.empty());
    EXPECT_EQ(driver->UnsendableFrames(), 3u);
    // Three refused frames make two entries, in order of first appearance: 0x800 with two frames,
    // then the extended one.
    ASSERT_EQ(driver->UnsendableIdCount(), 2);
    EXPECT_EQ(driver->UnsendableId(0).id, 0x800u);
    EXPECT_EQ(driver->UnsendableId(0).frames, 2u);
    EXPECT_TRUE(driver->UnsendableId(1).ext);
}

TEST_F(PeakDriverTest, BitRateChangeWhileConnectedReinitializes)
{
    auto driver = makeDriver();
    ASSERT_TRUE(driver->Connect());
    // Takes effect by closing and opening the channel again, which is why two initialize calls and
    // one uninitialize call are expected.
    driver->SetBaudrate(4);
    const auto state = fakepcan::channel(usb1);
    EXPECT_EQ(state.initializeCalls, 2);
    EXPECT_EQ(state.uninitializeCalls, 1);
    EXPECT_EQ(state.baudrate, 0x031C);
    EXPECT_TRUE(state.initialized);
    EXPECT_TRUE(driver->IsConnected());

    // The new receive descriptor is the one watched now.
    fakepcan::push(usb1, pcanMsg(0x42, PCAN_MESSAGE_STANDARD, 1, {1}));
    // Closing the channel closed its old descriptor, so the frame can arrive only if the driver
    // asked for the new one and waits on it.
    EXPECT_TRUE(serveEventsUntil([&] { return rec.received.size() == 1; }));
}

// An unplugged adapter answers every read with an error: reading stops after a
// bounded number of reads, the main thread stays free, sending goes on.
TEST_F(PeakDriverTest, UnpluggedAdapterDoesNotHang)
{
    auto driver = makeDriver();
    ASSERT_TRUE(driver->Connect());
    // With a read failure set the descriptor stays readable although nothing is queued, so a
    // reader without a limit would be woken again and again.
    fakepcan::setFailures({.read = 0x1400});
    ASSERT_TRUE(serveEventsUntil([&] { return driver->ReceptionFailed(); }));
    const int reads = fakepcan::channel(usb1).readCalls;
    // The extra read is the one in Connect, which found the queue empty; the failed reads account
    // for the rest.
    EXPECT_LE(reads, 1 + TPeakDriver::MaxConsecutiveReadErrors);

    int ticks = 0;
    // Ticks only while the event loop gets its turn, so it shows whether the main thread is
    // blocked.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    serveEventsFor(100ms);
    EXPECT_GT(ticks, 0) << "the main thread keeps serving";
    EXPECT_EQ(fakepcan::channel(usb1).readCalls, reads) << "no more reads";
    EXPECT_TRUE(driver->IsConnected());
    // The simulated failure concerns reads alone, and giving up on reception must not close the
    // channel for sending.
    EXPECT_TRUE(driver->Transmit(TCanMsg{}));

    // A new connect tries again; its drain is bounded as well.
    EXPECT_TRUE(driver->Connect());
    EXPECT_FALSE(driver->ReceptionFailed());
    // The read failure is still set, so the drain meets errors from the start. The counter runs on
    // across the reconnect, hence the difference to the earlier value.
    EXPECT_LE(fakepcan::channel(usb1).readCalls - reads, TPeakDriver::MaxConsecutiveReadErrors + 1);
}

TEST_F(PeakDriverTest, LongQueueIsReadInBoundedBatches)
{
    auto driver = makeDriver();
    ASSERT_TRUE(driver->Connect());
    // Two full batches and ten frames more, so the queue cannot be emptied in fewer than three
    // rounds.
    const int total = TPeakDriver::MaxFramesPerRead * 2 + 10;
    for (int i = 0; i < total; ++i)
        fakepcan::push(usb1, pcanMsg(uint32_t(i), PCAN_MESSAGE_STANDARD, 0, {}));
    // Called directly and before any events are served, so exactly one batch can have been
    // delivered at the next check.
    driver->ReadMessages();  // one batch
    EXPECT_EQ(rec.received.size(), size_t(TPeakDriver::MaxFramesPerRead));
    // No further frames are pushed: the driver has to come back by itself for what the first batch
    // left in the queue.
    ASSERT_TRUE(serveEventsUntil([&] { return rec.received.size() == size_t(total); }));
    // The identifiers were numbered in the order of pushing, so this finds lost, doubled and
    // swapped frames across the borders of the batches.
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(+rec.received[size_t(i)].id, uint32_t(i));
}

TEST_F(PeakDriverTest, DestroyingAConnectedDriverStopsTheThreadAndDisconnects)
{
    {
        auto driver = makeDriver();
        ASSERT_TRUE(driver->Connect());
        fakepcan::push(usb1, pcanMsg(0x1, PCAN_MESSAGE_STANDARD, 1, {1}));
        // No events served: the receive thread's hand-over stays pending and is
        // served while the destructor waits for the thread.
        std::this_thread::sleep_for(200ms);
        // The pause gave the receive thread time to notice the frame, yet the handler has not run,
        // because this thread served no events.
        EXPECT_TRUE(rec.received.empty());
    }
    // Delivered during destruction, so a handler and what it refers to must stay valid until the
    // destructor has returned.
    EXPECT_EQ(rec.received.size(), 1u);
    // The simulated channel keeps its state after the driver is gone, until the next reset.
    const auto state = fakepcan::channel(usb1);
    EXPECT_FALSE(state.initialized);
    EXPECT_EQ(state.uninitializeCalls, 1);
}

TEST_F(PeakDriverTest, HandlerThatDisconnectsStopsTheRead)
{
    auto driver = makeDriver();
    ASSERT_TRUE(driver->Connect());
    for (int i = 0; i < 5; ++i)
        fakepcan::push(usb1, pcanMsg(uint32_t(i), PCAN_MESSAGE_STANDARD, 0, {}));
    int received = 0;
    // Closes the channel from within the read loop that called the handler. The loop has to notice
    // this after each frame and must not go on with the four still to come.
    auto disconnects = [&](TCanDriver *sender, const TCanMsg &) {
        ++received;
        sender->Disconnect();
    };
    driver->OnMsgReceived = TCanMsgEvent::fromCallable(disconnects);
    // Called directly, so the whole read happens on this thread and is finished when the count is
    // checked.
    driver->ReadMessages();
    EXPECT_EQ(received, 1);
    EXPECT_FALSE(fakepcan::channel(usb1).initialized);
}
