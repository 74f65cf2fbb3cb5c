// SPDX-License-Identifier: GPL-3.0-or-later
// The PEAK driver's CAN FD channels, remote frames and the controller's state,
// against the simulated PCAN-Basic library (fakepcan), and the bit timing texts
// of CAN FD channels.

#include "can/fakepcan/fakepcan.h"
#include "can/pcanfdbitrate.h"
#include "can/peakdriver.h"
#include "timing/testapp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The handle through which the tests look into the simulated library. It has to be the one the
// driver opens for hwPeakUsb channel 1, or pushed frames would not reach the driver and channel()
// would show a channel nobody touched.
constexpr TPCANHandle usb1 = 0x51;

// Fills all 64 data bytes whatever the DLC says, so bytes beyond the frame's length are usually
// not 0 and a test can see whether the driver clears them. With DLC 9 and firstByte 0x40 the frame
// is 12 bytes long, yet DATA[12] holds 0x4C.
TPCANMsgFD fdMessage(uint32_t id, TPCANMessageType type, uint8_t dlc, uint8_t firstByte = 0)
{
    TPCANMsgFD m;
    m.ID = id;
    m.MSGTYPE = type;
    m.DLC = dlc;
    for (int i = 0; i < 64; ++i)
        m.DATA[i] = uint8_t(firstByte + i);
    return m;
}

// Keeps a copy of what each driver event hands over, in order of arrival within its own list. The
// order between two lists is not recorded.
struct Events {
    std::vector<TCanMsg> received, transmitted;
    std::vector<TCanFdMsg> fdReceived, fdTransmitted;
    std::vector<TCanBusStatus> states;
    void onReceived(TCanDriver *, const TCanMsg &m) { received.push_back(m); }
    void onTransmitted(TCanDriver *, const TCanMsg &m) { transmitted.push_back(m); }
    void onFdReceived(TCanDriver *, const TCanFdMsg &m) { fdReceived.push_back(m); }
    void onFdTransmitted(TCanDriver *, const TCanFdMsg &m) { fdTransmitted.push_back(m); }
    void onState(TCanDriver *, const TCanBusStatus &s) { states.push_back(s); }
    // The events hold this object's address, so it must stay in place for as long as the driver
    // can raise them. The fixture owns it and the drivers are locals of the test bodies, which end
    // first.
    void attach(TCanDriver &d)
    {
        d.OnMsgReceived = TCanMsgEvent::bind<&Events::onReceived>(this);
        d.OnMsgTransmitted = TCanMsgEvent::bind<&Events::onTransmitted>(this);
        d.OnFdMsgReceived = TCanFdMsgEvent::bind<&Events::onFdReceived>(this);
        d.OnFdMsgTransmitted = TCanFdMsgEvent::bind<&Events::onFdTransmitted>(this);
        d.OnBusStateChanged = TCanBusStateEvent::bind<&Events::onState>(this);
    }
};

class PeakFdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        // The simulated library keeps its channels, queues and call count between tests. Without
        // the reset, checks such as libraryCalls() == 0 would depend on what ran before.
        fakepcan::reset();
    }
    // Returns the driver configured but not connected, so a test can still change the mode or
    // queue frames before the channel opens. The data bit rate is passed for classic channels as
    // well.
    std::unique_ptr<TPeakDriver> makeDriver(bool fd, const char *library = FAKEPCAN_PATH)
    {
        auto d = std::make_unique<TPeakDriver>(hwPeakUsb, 1, library);
        d->SetFdMode(fd, 2000000);
        events.attach(*d);
        return d;
    }
    Events events;
};

// The key=value pairs of a bit timing text.
std::map<std::string, unsigned> timingFields(const std::string &text)
{
    std::map<std::string, unsigned> fields;
    std::istringstream in(text);
    std::string pair;
    while (std::getline(in, pair, ',')) {
        const size_t equals = pair.find('=');
        const size_t start = pair.find_first_not_of(' ');
        // Only the first pair has no space before its key. For " nom_brp=1" start is 1 and equals
        // is 8, so the key is the 7 characters "nom_brp" and the value 1. A value that is not a
        // number makes stoul throw, which fails the test.
        fields[pair.substr(start, equals - start)] = unsigned(std::stoul(pair.substr(equals + 1)));
    }
    return fields;
}

} // namespace

TEST_F(PeakFdTest, AChannelOpensForCanFdWithItsBitTiming)
{
    auto driver = makeDriver(true);
    ASSERT_TRUE(driver->Connect()) << driver->ConnectError();
    // A copy taken at this moment. Later changes show only in a new call of channel(), which is
    // why the checks further down ask again.
    const fakepcan::ChannelState state = fakepcan::channel(usb1);
    EXPECT_TRUE(state.fd);
    EXPECT_EQ(state.bitrateFd, PcanFdBitrate(TCanDriver::DefaultBaudrate, 2000000));
    EXPECT_TRUE(driver->FdCapable());
    EXPECT_TRUE(driver->FdMode());
    EXPECT_EQ(driver->GetDataBitrate(), 2000000u);
    driver->Disconnect();
    // The capability belongs to the open channel, not to the setting: it is gone after Disconnect
    // although nobody has switched the CAN FD mode off yet.
    EXPECT_FALSE(driver->FdCapable());

    // Classic again: the classic call, no CAN FD frames.
    driver->SetFdMode(false, 2000000);
    // The same driver object is opened a second time, so the mode set while it was disconnected
    // has to replace the one of the first connection.
    ASSERT_TRUE(driver->Connect());
    EXPECT_FALSE(fakepcan::channel(usb1).fd);
    EXPECT_FALSE(driver->FdCapable());
    TCanFdMsg frame;
    frame.msg.fd = true;
    frame.msg.dlc = 9;
    // DLC 9 stands for 12 bytes, more than a classic frame holds. The refusal is counted, and the
    // frame is not cut down and sent as a classic one.
    EXPECT_FALSE(driver->TransmitFd(frame));
    EXPECT_EQ(driver->FdRefusedFrames(), 1u);
    EXPECT_TRUE(fakepcan::channel(usb1).writtenFd.empty());
}

TEST_F(PeakFdTest, ALibraryWithoutTheCanFdCallsRunsClassicChannelsOnly)
{
    // Connect has to notice the missing calls before it uses the library at all, hence the call
    // count of 0. The same library then still opens a classic channel.
    auto fd = makeDriver(true, FAKEPCAN_CLASSIC_PATH);
    EXPECT_FALSE(fd->Connect());
    EXPECT_NE(fd->ConnectError().find("no CAN FD calls"), std::string::npos) << fd->ConnectError();
    EXPECT_EQ(fakepcan::libraryCalls(), 0) << "nothing was asked of the adapter";

    auto classic = makeDriver(false, FAKEPCAN_CLASSIC_PATH);
    EXPECT_TRUE(classic->Connect()) << classic->ConnectError();
}

TEST_F(PeakFdTest, AnUnreachableDataBitRateIsAConnectError)
{
    auto driver = makeDriver(true);
    // Replaces the 2 Mbit/s set by makeDriver. 80 MHz divided by 3000001 is no whole number of
    // clock ticks, so there is no timing text for this rate and the channel must stay unopened.
    driver->SetFdMode(true, 3000001);
    EXPECT_FALSE(driver->Connect());
    EXPECT_NE(driver->ConnectError().find("3000001 bits/sec"), std::string::npos) << driver->ConnectError();
    EXPECT_FALSE(fakepcan::channel(usb1).initialized);
}

TEST_F(PeakFdTest, ReadsEveryKindOfFrameOnACanFdChannel)
{
    auto driver = makeDriver(true);
    fakepcan::pushFd(usb1, fdMessage(0x100, PCAN_MESSAGE_FD, 15)); // waiting before the start: drained
    ASSERT_TRUE(driver->Connect());
    fakepcan::pushFd(usb1, fdMessage(0x123, PCAN_MESSAGE_FD | PCAN_MESSAGE_BRS | PCAN_MESSAGE_ESI, 15, 1));
    fakepcan::pushFd(usb1, fdMessage(0x1ABCDEF, PCAN_MESSAGE_FD | PCAN_MESSAGE_EXTENDED, 9, 0x40));
    fakepcan::pushFd(usb1, fdMessage(0x7FF, PCAN_MESSAGE_STANDARD, 3, 7)); // a classic frame
    fakepcan::pushFd(usb1, fdMessage(0x55, PCAN_MESSAGE_RTR, 2));          // a remote frame
    // Frames arrive through the event loop and are sorted into two lists, so the sum is awaited.
    // Had the frame queued before Connect not been drained, the sum would pass 4 or the lists
    // would have the wrong sizes.
    ASSERT_TRUE(serveEventsUntil([&] { return events.fdReceived.size() + events.received.size() == 4; }));

    ASSERT_EQ(events.fdReceived.size(), 2u);
    const TCanFdMsg &a = events.fdReceived[0];
    // The unary plus makes a plain value. EXPECT_EQ takes its arguments by reference, which a
    // bit-field or packed member does not allow.
    EXPECT_EQ(+a.msg.id, 0x123u);
    EXPECT_TRUE(a.msg.fd);
    EXPECT_TRUE(a.msg.brs);
    EXPECT_TRUE(a.msg.esi);
    EXPECT_FALSE(a.msg.ext);
    EXPECT_EQ(a.msg.dlc, 15);
    EXPECT_EQ(a.Length(), 64);
    EXPECT_EQ(a.data[0], 1);
    // The bytes count up from 1, so the last of the 64 is 1 + 63 = 64. The first eight can also be
    // read through the embedded classic message, as msg.data[7] shows.
    EXPECT_EQ(a.data[63], 64);
    EXPECT_EQ(a.msg.data[7], 8);
    const TCanFdMsg &b = events.fdReceived[1];
    EXPECT_EQ(+b.msg.id, 0x1ABCDEFu);
    EXPECT_TRUE(b.msg.ext);
    EXPECT_FALSE(b.msg.brs);
    EXPECT_EQ(b.Length(), 12);
    EXPECT_EQ(b.data[11], 0x40 + 11);
    EXPECT_EQ(b.data[12], 0) << "bytes beyond the length are 0";

    ASSERT_EQ(events.received.size(), 2u);
    EXPECT_EQ(+events.received[0].id, 0x7FFu);
    EXPECT_FALSE(events.received[0].fd);
    EXPECT_EQ(events.received[0].dlc, 3);
    // The bytes started at 7, so the third is 9. The fourth was pushed as 10 and has to come out
    // as 0, since DLC 3 ends before it.
    EXPECT_EQ(events.received[0].data[2], 9);
    EXPECT_EQ(events.received[0].data[3], 0);
    EXPECT_TRUE(events.received[1].remote);
    EXPECT_EQ(events.received[1].dlc, 2);
    EXPECT_EQ(events.received[1].data[0], 0);
}

TEST_F(PeakFdTest, WritesEveryKindOfFrameOnACanFdChannel)
{
    auto driver = makeDriver(true);
    ASSERT_TRUE(driver->Connect());

    TCanFdMsg fd;
    fd.msg.fd = true;
    fd.msg.brs = true;
    fd.msg.ext = true;
    fd.msg.id = 0x1234567;
    fd.msg.dlc = 10; // 16 bytes
    // Fills the whole array although DLC 10 covers 16 bytes. The last byte sent is 0x80 + 15 =
    // 0x8F; the 0x90 behind it must not get through.
    for (int i = 0; i < 64; ++i)
        fd.data[i] = uint8_t(0x80 + i);
    ASSERT_TRUE(driver->TransmitFd(fd));
    TCanMsg classic;
    classic.id = 0x321;
    classic.dlc = 2;
    classic.data[0] = 0xAB;
    classic.data[1] = 0xCD;
    // Lies beyond the DLC of 2. It must be 0 both in what the library receives and in the
    // transmitted event.
    classic.data[2] = 0xEF;
    ASSERT_TRUE(driver->Transmit(classic));
    TCanMsg remote;
    remote.id = 0x44;
    remote.remote = true;
    remote.dlc = 6;
    remote.data[0] = 0x99;
    ASSERT_TRUE(driver->Transmit(remote));

    const fakepcan::ChannelState state = fakepcan::channel(usb1);
    EXPECT_TRUE(state.written.empty()) << "a CAN FD channel writes through CAN_WriteFD only";
    ASSERT_EQ(state.writtenFd.size(), 3u);
    const TPCANMsgFD &a = state.writtenFd[0];
    EXPECT_EQ(a.ID, 0x1234567u);
    EXPECT_EQ(a.MSGTYPE, PCAN_MESSAGE_FD | PCAN_MESSAGE_BRS | PCAN_MESSAGE_EXTENDED);
    EXPECT_EQ(a.DLC, 10);
    EXPECT_EQ(a.DATA[15], 0x8F);
    EXPECT_EQ(a.DATA[16], 0) << "only the frame's length is handed over";
    EXPECT_EQ(state.writtenFd[1].MSGTYPE, PCAN_MESSAGE_STANDARD);
    EXPECT_EQ(state.writtenFd[1].DLC, 2);
    EXPECT_EQ(state.writtenFd[1].DATA[2], 0);
    EXPECT_EQ(state.writtenFd[2].MSGTYPE, PCAN_MESSAGE_RTR);
    EXPECT_EQ(state.writtenFd[2].DLC, 6);
    EXPECT_EQ(state.writtenFd[2].DATA[0], 0) << "a remote frame carries no data";

    // No event loop runs between the calls and these checks, so the transmitted events have to be
    // raised inside Transmit and TransmitFd. They carry the cleared frame, not the caller's bytes.
    ASSERT_EQ(events.fdTransmitted.size(), 1u);
    EXPECT_EQ(events.fdTransmitted[0].data[15], 0x8F);
    EXPECT_EQ(events.fdTransmitted[0].data[16], 0);
    ASSERT_EQ(events.transmitted.size(), 2u);
    EXPECT_EQ(events.transmitted[0].data[2], 0);
    EXPECT_TRUE(events.transmitted[1].remote);

    // No CAN FD remote frames, no DLC codes above 15; nothing reaches the adapter.
    TCanFdMsg remoteFd = fd;
    // Both refused frames are copies of one that was just accepted, so only the changed field can
    // be the reason for the refusal.
    remoteFd.msg.remote = true;
    EXPECT_FALSE(driver->TransmitFd(remoteFd));
    TCanFdMsg tooLong = fd;
    tooLong.msg.dlc = 16;
    EXPECT_FALSE(driver->TransmitFd(tooLong));
    EXPECT_EQ(fakepcan::channel(usb1).writtenFd.size(), 3u);
    EXPECT_EQ(events.fdTransmitted.size(), 1u);
}

TEST_F(PeakFdTest, ClassicChannelsSendRemoteFramesAndRefuseErrorFrames)
{
    auto driver = makeDriver(false);
    ASSERT_TRUE(driver->Connect());
    TCanMsg remote;
    remote.id = 0x1FFFFFFF;
    remote.ext = true;
    remote.remote = true;
    remote.dlc = 8;
    ASSERT_TRUE(driver->Transmit(remote));
    TCanMsg error;
    error.error = true;
    EXPECT_FALSE(driver->Transmit(error));
    const fakepcan::ChannelState state = fakepcan::channel(usb1);
    ASSERT_EQ(state.written.size(), 1u);
    EXPECT_EQ(state.written[0].MSGTYPE, PCAN_MESSAGE_RTR | PCAN_MESSAGE_EXTENDED);
    // LEN of a remote frame is the length asked for, so it is kept although no data goes out.
    EXPECT_EQ(state.written[0].LEN, 8);
}

TEST_F(PeakFdTest, StatusMessagesSetTheBusStateOnceForEachChange)
{
    for (const bool fd : {false, true}) {
        SCOPED_TRACE(fd ? "CAN FD channel" : "classic channel");
        fakepcan::reset();
        // The fixture's lists live through both passes. Left uncleared, the states of the classic
        // pass would break the check for exactly one event after Connect in the CAN FD pass.
        events.received.clear();
        events.states.clear();
        auto driver = makeDriver(fd);
        ASSERT_TRUE(driver->Connect());
        ASSERT_EQ(events.states.size(), 1u);
        EXPECT_EQ(events.states[0].state, TCanBusState::ErrorActive) << "a channel just opened";

        fakepcan::pushStatus(usb1, PCAN_ERROR_BUSLIGHT);
        fakepcan::pushStatus(usb1, PCAN_ERROR_BUSHEAVY); // still the warning state: no event
        fakepcan::pushStatus(usb1, PCAN_ERROR_BUSPASSIVE);
        fakepcan::pushStatus(usb1, PCAN_ERROR_BUSOFF);
        fakepcan::pushStatus(usb1, PCAN_ERROR_BUSOFF);
        fakepcan::pushFd(usb1, fdMessage(0, PCAN_MESSAGE_STATUS, 4, 0)); // status bits all clear: active again
        // An ordinary frame closes the queue as a marker. Messages are read in order, so once it
        // arrives all status messages before it have been handled.
        fakepcan::pushFd(usb1, fdMessage(0x10, PCAN_MESSAGE_STANDARD, 1));
        ASSERT_TRUE(serveEventsUntil([&] { return events.received.size() == 1; }));

        std::vector<TCanBusState> states;
        for (const TCanBusStatus &status : events.states)
            states.push_back(status.state);
        // One state from Connect and six status messages give five events, because the second
        // warning and the second bus off change nothing.
        EXPECT_EQ(states, (std::vector<TCanBusState>{TCanBusState::ErrorActive, TCanBusState::ErrorWarning,
                                                     TCanBusState::ErrorPassive, TCanBusState::BusOff,
                                                     TCanBusState::ErrorActive}));
        EXPECT_EQ(driver->BusStatus().state, TCanBusState::ErrorActive);
        EXPECT_EQ(driver->BusStatus().rxErrors, -1) << "PCAN-Basic status messages carry no counters";
        // BusOff() remembers that the controller was bus off during this connection, while
        // BusStatus() tells the present state. The two may therefore differ, as here after the
        // recovery.
        EXPECT_TRUE(driver->BusOff());
        EXPECT_FALSE(driver->ReceptionFailed());
    }
}

TEST_F(PeakFdTest, ErrorFramesAreTracedAndCounted)
{
    auto driver = makeDriver(false);
    ASSERT_TRUE(driver->Connect());
    TPCANMsg error;
    error.ID = 4; // a stuff error
    error.MSGTYPE = PCAN_MESSAGE_ERRFRAME;
    error.LEN = 4;
    fakepcan::push(usb1, error);
    fakepcan::push(usb1, error);
    ASSERT_TRUE(serveEventsUntil([&] { return events.received.size() == 2; }));
    EXPECT_TRUE(events.received[0].error);
    EXPECT_EQ(driver->ErrorFrameCount(), 2u);
    // The class number is not the PCAN error type: type 4 is counted under class 3.
    EXPECT_EQ(driver->ErrorFramesOfClass(3), 2u) << "a protocol violation";
}

TEST(PcanFdBitrate, EveryOfferedPairHasAnExactTiming)
{
    // Indexed by the baud rate index, so the order matters and the loop's upper bound has to
    // match. The values are doubles because 250000/3 and 100000/3 are not whole.
    static constexpr double nominalRates[] = {1000000, 800000, 500000, 250000, 125000, 100000,
                                              250000.0 / 3, 100000.0 / 3, 20000, 10000, 5000};
    for (int index = 0; index <= 10; ++index) {
        for (const uint32_t data : {1000000u, 2000000u, 4000000u, 5000000u, 8000000u}) {
            SCOPED_TRACE(std::to_string(index) + " / " + std::to_string(data));
            const std::string text = PcanFdBitrate(index, data);
            ASSERT_FALSE(text.empty());
            auto fields = timingFields(text);
            ASSERT_EQ(fields["f_clock_mhz"], 80u);
            // A bit lasts one synchronisation quantum plus both segments. For index 2 that is 80e6
            // / 1 / (1 + 127 + 32) = 500000.
            const double nominal =
                80e6 / fields["nom_brp"] / (1 + fields["nom_tseg1"] + fields["nom_tseg2"]);
            EXPECT_NEAR(nominal, nominalRates[index], 1e-6);
            EXPECT_EQ(80000000u / fields["data_brp"] / (1 + fields["data_tseg1"] + fields["data_tseg2"]), data);
            // The segments are limited, so slow rates need the prescaler: 5000 bit/s takes 16000
            // clock ticks per bit, but one bit has at most 1 + 256 + 128 = 385 quanta.
            EXPECT_LE(fields["nom_tseg1"], 256u);
            EXPECT_LE(fields["nom_tseg2"], 128u);
            EXPECT_LE(fields["data_tseg1"], 32u);
            EXPECT_LE(fields["data_tseg2"], 16u);
            EXPECT_LE(fields["data_sjw"], fields["data_tseg2"]);
            // The sample point lies near 80 % in both phases.
            const double nominalSample = double(1 + fields["nom_tseg1"]) / (1 + fields["nom_tseg1"] + fields["nom_tseg2"]);
            const double dataSample = double(1 + fields["data_tseg1"]) / (1 + fields["data_tseg1"] + fields["data_tseg2"]);
            // The tolerance is needed because some rates cannot hit 80 % exactly. At 5 Mbit/s a
            // bit has 16 clock ticks, and the nearest point is 13/16 = 0.8125.
            EXPECT_NEAR(nominalSample, 0.8, 0.05);
            EXPECT_NEAR(dataSample, 0.8, 0.05);
        }
    }
    EXPECT_EQ(PcanFdBitrate(2, 2000000),
              "f_clock_mhz=80, nom_brp=1, nom_tseg1=127, nom_tseg2=32, nom_sjw=32, data_brp=1, data_tseg1=31, "
              "data_tseg2=8, data_sjw=8");
    EXPECT_EQ(PcanFdBitrate(99, 2000000), PcanFdBitrate(2, 2000000)) << "an unknown index opens at 500 kbit/s";
    // An empty text is the sign for "no such timing". A rate of 0 takes this way too instead of
    // being divided by.
    EXPECT_TRUE(PcanFdBitrate(2, 0).empty());
    EXPECT_TRUE(PcanFdBitrate(2, 3000001).empty());
}
