// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/loopbackdriver.h"
#include "timing/testapp.h"
#include "timing/timemanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// TCanMsg is packed: its wider fields are compared as copies (+msg.id), since
// the assertions bind references.

namespace {

// Checks the driver that hands each transmitted frame back as a received one. The recorder stores
// both events in one list, so their order can be compared as well as their content. No event loop
// runs between Transmit and most of the checks, which means the handlers have run by the time
// Transmit returns. That also makes a handler that transmits a recursive call, and several tests
// pin down the limits on such chains and the state after a handler throws.
struct Event {
    char kind;  // 'T' transmitted, 'R' received
    TCanMsg msg;
};

// Records the events of a driver in order.
struct Recorder {
    std::vector<Event> events;
    void transmitted(TCanDriver *, const TCanMsg &msg) { events.push_back({'T', msg}); }
    void received(TCanDriver *, const TCanMsg &msg) { events.push_back({'R', msg}); }
    // The events keep a pointer to this recorder, so it has to stay in place for as long as the
    // driver may raise them.
    void attach(TCanDriver &driver)
    {
        driver.OnMsgTransmitted = TCanMsgEvent::bind<&Recorder::transmitted>(this);
        driver.OnMsgReceived = TCanMsgEvent::bind<&Recorder::received>(this);
    }
};

// The dlc and the list of bytes are independent, so a test can put data behind the valid length.
// The list may hold eight bytes at most, as nothing checks it against the size of data.
TCanMsg frame(uint32_t id, uint8_t dlc, std::initializer_list<uint8_t> bytes = {}, bool ext = false)
{
    TCanMsg msg;
    msg.id = id;
    msg.dlc = dlc;
    int i = 0;
    for (uint8_t b : bytes)
        msg.data[i++] = b;
    msg.ext = ext;
    msg.timestamp = 123456;  // replaced by the driver
    return msg;
}

// Returns nullopt if the constructor succeeds. Exceptions other than std::runtime_error pass
// through and fail the test that called it.
std::optional<std::string> constructionError(int hardware, int channel)
{
    try {
        TLoopBackDriver driver(hardware, channel);
        return std::nullopt;
    } catch (const std::runtime_error &e) {
        return std::string(e.what());
    }
}

} // namespace

TEST(LoopBackDriver, ConstructorChecksHardwareThenChannel)
{
    // In rows such as 0/5 and -1/0 both arguments are wrong and the hardware text is expected,
    // which fixes the order of the checks. Channel 257 has the low byte 1 and would pass if the
    // number were cut to a byte before the check.
    const std::string hw = "Hardware not supported by TLoopBackDriver";
    const std::string ch = "Channel not supported by TLoopBackDriver";
    const struct {
        int hardware, channel;
        std::optional<std::string> error;
    } cases[] = {
        {3, 1, std::nullopt}, {0, 1, hw}, {0, 5, hw}, {4, 1, hw}, {-1, 0, hw},
        {3, 0, ch},           {3, 2, ch}, {3, 257, ch},
    };
    for (const auto &c : cases)
        EXPECT_EQ(constructionError(c.hardware, c.channel), c.error) << c.hardware << "/" << c.channel;
}

TEST(LoopBackDriver, TransmitRaisesTransmittedThenReceivedWithTheSameFrame)
{
    TLoopBackDriver driver(3, 1);
    Recorder rec;
    rec.attach(driver);
    ASSERT_TRUE(driver.Connect());
    // Three valid bytes, with other values behind them, to show that the loopback copies the whole
    // data field and does not clear the rest.
    const TCanMsg sent = frame(0x1ABCDEF, 3, {1, 2, 3, 0xAA, 0xBB, 0, 0, 0xFF}, true);
    ASSERT_TRUE(driver.Transmit(sent));

    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].kind, 'T');
    EXPECT_EQ(rec.events[1].kind, 'R');
    for (const Event &e : rec.events) {
        EXPECT_EQ(+e.msg.id, +sent.id);
        EXPECT_EQ(e.msg.dlc, 3);
        EXPECT_TRUE(e.msg.ext);
        EXPECT_EQ(0, std::memcmp(e.msg.data, sent.data, 8)) << "bytes beyond dlc pass through";
        EXPECT_EQ(+e.msg.timestamp, 0) << "no time manager";
    }
}

TEST(LoopBackDriver, FrameWithoutDataAndOnlyTheReceivedEvent)
{
    TLoopBackDriver driver(3, 1);
    Recorder rec;
    // The transmitted event stays unassigned: the driver has to skip it and still raise the other
    // one.
    driver.OnMsgReceived = TCanMsgEvent::bind<&Recorder::received>(&rec);
    driver.Connect();
    ASSERT_TRUE(driver.Transmit(frame(0x7FF, 0)));
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].kind, 'R');
    EXPECT_EQ(rec.events[0].msg.dlc, 0);

    driver.OnMsgReceived = nullptr;
    EXPECT_TRUE(driver.Transmit(frame(1, 1)));  // no events assigned at all
}

TEST(LoopBackDriver, NothingWhileDisconnected)
{
    TLoopBackDriver driver(3, 1);
    Recorder rec;
    rec.attach(driver);
    // Refused before the first Connect; the second attempt below covers a driver that was
    // connected once and closed again.
    EXPECT_FALSE(driver.Transmit(frame(1, 1)));
    driver.Connect();
    driver.Disconnect();
    EXPECT_FALSE(driver.IsConnected());
    EXPECT_FALSE(driver.Transmit(frame(1, 1)));
    EXPECT_TRUE(rec.events.empty());
}

TEST(LoopBackDriver, BothEventsCarryTheTimeManagersTime)
{
    testApp();
    // Declared before the driver, so it is destroyed after it and the driver's pointer to it stays
    // valid.
    TTimeManager tm;
    TLoopBackDriver driver(3, 1);
    Recorder rec;
    rec.attach(driver);
    driver.SetTimeManager(&tm);
    driver.Connect();
    // The time has to leave 0 first, because 0 is also the stamp of a driver without a time
    // manager.
    ASSERT_TRUE(serveEventsUntil([&] { return tm.GetTimestamp() > 0; }));
    for (int i = 0; i < 50; ++i)
        driver.Transmit(frame(i, 1));
    ASSERT_EQ(rec.events.size(), 100u);
    // Events come in pairs, so even indexes are transmitted frames and i + 1 is the matching
    // received one. The pair shares one stamp, and i - 1 belongs to the frame before, whose stamp
    // may be equal but not later.
    for (size_t i = 0; i < rec.events.size(); i += 2) {
        EXPECT_GT(+rec.events[i].msg.timestamp, 0);
        EXPECT_EQ(+rec.events[i].msg.timestamp, +rec.events[i + 1].msg.timestamp);
        if (i > 0)
            EXPECT_GE(+rec.events[i].msg.timestamp, +rec.events[i - 1].msg.timestamp);
    }
    // Without a time manager the stamp falls back to 0 at once; the last known time is not kept.
    driver.SetTimeManager(nullptr);
    driver.Transmit(frame(1, 1));
    EXPECT_EQ(+rec.events.back().msg.timestamp, 0);
}

// A handler that answers every received frame with a new one (a script's
// "OnMessage" that sends) ends after a bounded chain.
TEST(LoopBackDriver, AnsweringEveryFrameEndsAfterABoundedChain)
{
    TLoopBackDriver driver(3, 1);
    driver.Connect();
    int received = 0, refused = 0, maxDepth = 0, depth = 0;
    // Runs inside the Transmit it answers, so depth counts the handler calls open at the same
    // moment. If the limit were 3, identifiers 0, 1 and 2 would arrive and the answer with
    // identifier 3 would be refused.
    auto answer = [&](TCanDriver *sender, const TCanMsg &msg) {
        ++received;
        maxDepth = std::max(maxDepth, ++depth);
        TCanMsg reply = msg;
        reply.id = msg.id + 1;
        if (!sender->Transmit(reply))
            ++refused;
        --depth;
    };
    driver.OnMsgReceived = TCanMsgEvent::fromCallable(answer);
    // The outermost call still reports success, although the innermost one of its chain was
    // refused.
    EXPECT_TRUE(driver.Transmit(frame(0, 1)));
    EXPECT_EQ(received, TLoopBackDriver::MaxNesting);
    // Equal to the number received: each answer was delivered within the handler before it, not
    // queued for later.
    EXPECT_EQ(maxDepth, TLoopBackDriver::MaxNesting);
    EXPECT_EQ(refused, 1);

    // The bound belongs to one outermost call: the next one gets a full chain.
    received = 0;
    EXPECT_TRUE(driver.Transmit(frame(0, 1)));
    EXPECT_EQ(received, TLoopBackDriver::MaxNesting);
}

TEST(LoopBackDriver, FanOutIsBoundedInTotal)
{
    TLoopBackDriver driver(3, 1);
    driver.Connect();
    long received = 0;
    // Each frame received asks for three more, so the nesting limit alone would let the number
    // grow threefold per level. The results of Transmit are ignored, so the handler keeps trying
    // after a refusal and the driver alone has to end the burst.
    auto answerThrice = [&](TCanDriver *sender, const TCanMsg &msg) {
        ++received;
        for (int i = 0; i < 3; ++i)
            sender->Transmit(msg);
    };
    driver.OnMsgReceived = TCanMsgEvent::fromCallable(answerThrice);
    EXPECT_TRUE(driver.Transmit(frame(0, 1)));  // 3^16 frames without the total bound
    EXPECT_EQ(received, TLoopBackDriver::MaxFramesPerBurst);
}

TEST(LoopBackDriver, HandlerExceptionLeavesTheDriverUsable)
{
    TLoopBackDriver driver(3, 1);
    driver.Connect();
    bool fail = true;
    int received = 0;
    auto handler = [&](TCanDriver *, const TCanMsg &) {
        ++received;
        if (fail)
            throw std::runtime_error("handler failed");
    };
    driver.OnMsgReceived = TCanMsgEvent::fromCallable(handler);
    // The exception passes through Transmit to the caller, leaving the nested call without a
    // normal return.
    EXPECT_THROW(driver.Transmit(frame(0, 1)), std::runtime_error);
    fail = false;
    auto chain = [&](TCanDriver *sender, const TCanMsg &msg) {
        ++received;
        sender->Transmit(msg);
    };
    // An endless chain measures the nesting count: one level still counted from the failed call
    // would make it end a frame early.
    driver.OnMsgReceived = TCanMsgEvent::fromCallable(chain);
    received = 0;
    driver.Transmit(frame(0, 1));
    EXPECT_EQ(received, TLoopBackDriver::MaxNesting) << "the nesting count was restored";
}

TEST(LoopBackDriver, FdFramesComeBackThroughTheFdEvents)
{
    TLoopBackDriver driver(hwLoopback, 1);
    std::vector<std::pair<char, TCanFdMsg>> events;
    // A local struct cannot use the test's local variables, so it gets a pointer to the list.
    struct FdRecorder {
        std::vector<std::pair<char, TCanFdMsg>> *events;
        void transmitted(TCanDriver *, const TCanFdMsg &msg) { events->push_back({'T', msg}); }
        void received(TCanDriver *, const TCanFdMsg &msg) { events->push_back({'R', msg}); }
    } recorder{&events};
    // Listens on the classic events to show that FD frames do not appear there too.
    Recorder classic;
    classic.attach(driver);
    driver.OnFdMsgTransmitted = TCanFdMsgEvent::bind<&FdRecorder::transmitted>(&recorder);
    driver.OnFdMsgReceived = TCanFdMsgEvent::bind<&FdRecorder::received>(&recorder);
    EXPECT_TRUE(driver.Connect());
    EXPECT_TRUE(driver.FdCapable());

    TCanFdMsg msg;
    msg.msg.id = 0x1234567;
    msg.msg.ext = true;
    msg.msg.fd = true;
    msg.msg.brs = true;
    // Code 15 stands for 64 bytes in CAN FD, which is why Length() is compared with 64 and not
    // with 15.
    msg.msg.dlc = 15;
    for (int i = 0; i < 64; ++i)
        msg.data[i] = uint8_t(i * 3);
    // The values run from 0 to 189 without repeating, so a shifted or shortened copy would not
    // compare equal.
    ASSERT_TRUE(driver.TransmitFd(msg));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(classic.events.empty());
    EXPECT_EQ(events[0].first, 'T');
    EXPECT_EQ(events[1].first, 'R');
    for (const auto &[kind, got] : events) {
        EXPECT_EQ(+got.msg.id, 0x1234567u);
        EXPECT_TRUE(got.msg.ext && got.msg.fd && got.msg.brs && !got.msg.esi);
        EXPECT_EQ(got.Length(), 64);
        EXPECT_EQ(std::memcmp(got.data, msg.data, 64), 0);
    }

    // What CAN FD cannot carry is refused without events.
    events.clear();
    // Both frames differ from the accepted one in a single field, so that field is the cause of
    // the refusal. CAN FD has no remote frames, and the length code has four bits, so 16 is the
    // first value out of range.
    TCanFdMsg remote = msg;
    remote.msg.remote = true;
    TCanFdMsg badDlc = msg;
    badDlc.msg.dlc = 16;
    EXPECT_FALSE(driver.TransmitFd(remote));
    EXPECT_FALSE(driver.TransmitFd(badDlc));
    EXPECT_TRUE(events.empty());

    // Remote frames travel as classic frames, flag kept.
    TCanMsg request = frame(0x321, 4);
    request.remote = true;
    ASSERT_TRUE(driver.Transmit(request));
    ASSERT_EQ(classic.events.size(), 2u);
    EXPECT_TRUE(classic.events[1].msg.remote);
    EXPECT_EQ(classic.events[1].msg.dlc, 4);
}
