// SPDX-License-Identifier: GPL-3.0-or-later
// The SocketCAN driver is tested around its descriptor: one end of a
// SOCK_SEQPACKET socket pair carries struct can_frame records both ways, as a
// CAN_RAW socket does, and the test plays the bus on the other end.

#include "can/socketcandriver.h"
#include "can/socketcaninterfaces.h"
#include "timing/testapp.h"
#include "timing/timemanager.h"

#include <gtest/gtest.h>

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collects the classic events of a driver. CAN FD frames and state changes have no place here; the
// tests that need them bind their own receivers.
struct Received {
    std::vector<TCanMsg> frames;
    std::vector<TCanMsg> transmitted;
    int busErrors = 0;
    void received(TCanDriver *, const TCanMsg &msg) { frames.push_back(msg); }
    void sent(TCanDriver *, const TCanMsg &msg) { transmitted.push_back(msg); }
    void busError(TCanDriver *, int32_t) { ++busErrors; }
    // Stores this object's address in the driver, so it must not move while the driver can still
    // raise events.
    void attach(TCanDriver &driver)
    {
        driver.OnMsgReceived = TCanMsgEvent::bind<&Received::received>(this);
        driver.OnMsgTransmitted = TCanMsgEvent::bind<&Received::sent>(this);
        driver.OnBusError = TCanErrorEvent::bind<&Received::busError>(this);
    }
};

// A driver connected to one end of a socket pair; `bus` is the other end.
struct PairedDriver {
    // Declared before the driver and set by its open function, which runs inside Connect. It stays
    // -1 if no pair could be made.
    int bus = -1;
    TSocketCanDriver driver;
    Received events;

    // The function given to the driver takes the place of opening a CAN_RAW socket and returns a
    // descriptor, or -1 on failure. It captures this, so a PairedDriver must not be copied or
    // moved.
    PairedDriver()
        : driver(hwSocketCan, 1, "vcan0", [this](const std::string &) {
              int ends[2];
              // SOCK_SEQPACKET keeps record boundaries, so one write is one frame for the reader.
              // SOCK_NONBLOCK lets a read on an empty queue return at once; without it take()
              // would hang when nothing was sent.
              if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends) != 0)
                  return -1;
              bus = ends[1];
              return ends[0];
          })
    {
        events.attach(driver);
        // EXPECT and not ASSERT, because ASSERT leaves by a return statement that a constructor
        // does not allow. A test therefore goes on even if the connection failed.
        EXPECT_TRUE(driver.Connect());
    }
    ~PairedDriver()
    {
        // A test that closes this end itself sets it to -1, so that the same number is not closed
        // twice.
        if (bus >= 0)
            close(bus);
    }

    // A dlc of 0xff means "as many as there are data bytes". Any other value goes out as it is and
    // may differ from the data, as with two bytes and a claimed 15. The id has to include the flag
    // bits; unset data bytes are 0.
    void send(canid_t id, std::vector<uint8_t> data, uint8_t dlc = 0xff)
    {
        can_frame frame{};
        frame.can_id = id;
        frame.can_dlc = dlc == 0xff ? uint8_t(data.size()) : dlc;
        if (!data.empty())  // an empty vector's data() may be null
            std::memcpy(frame.data, data.data(), std::min<size_t>(data.size(), 8));
        ASSERT_EQ(write(bus, &frame, sizeof(frame)), ssize_t(sizeof(frame)));
    }
    // Returns nothing when no whole frame is waiting. The tests use that also to prove that a
    // refused frame never reached the bus.
    std::optional<can_frame> take()
    {
        can_frame frame{};
        if (read(bus, &frame, sizeof(frame)) != ssize_t(sizeof(frame)))
            return std::nullopt;
        return frame;
    }
};

// Gives the exception's text, or nullopt when the constructor accepts its arguments. The driver is
// never connected, so "can0" need not exist.
std::optional<std::string> constructionError(int hardware, int channel)
{
    try {
        TSocketCanDriver driver(hardware, channel, "can0");
        return std::nullopt;
    } catch (const std::runtime_error &e) {
        return std::string(e.what());
    }
}

} // namespace

TEST(SocketCanDriver, ConstructorChecksHardwareThenChannel)
{
    EXPECT_EQ(constructionError(hwSocketCan, 1), std::nullopt);
    EXPECT_EQ(constructionError(hwLoopback, 1), "Hardware not supported by TSocketCanDriver");
    // Hardware and channel are both wrong here, and the hardware message wins. This line is what
    // fixes the order of the two checks.
    EXPECT_EQ(constructionError(hwPeakUsb, 2), "Hardware not supported by TSocketCanDriver");
    EXPECT_EQ(constructionError(hwSocketCan, 0), "Channel not supported by TSocketCanDriver");
    EXPECT_EQ(constructionError(hwSocketCan, 2), "Channel not supported by TSocketCanDriver");
}

TEST(SocketCanDriver, FramesFromTheBusBecomeMessages)
{
    PairedDriver p;
    p.send(0x123, {1, 2, 3});
    p.send(0x1ABCDEF0 | CAN_EFF_FLAG, {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88});
    p.send(0x7FF, {});
    p.send(0x456, {9, 8}, 15);                      // a classic frame may claim up to 15 bytes
    p.send(0x321 | CAN_RTR_FLAG, {}, 4);            // a remote frame
    // A single call has to read all waiting frames; no event loop runs in this test.
    p.driver.ReadMessages();

    ASSERT_EQ(p.events.frames.size(), 5u);
    EXPECT_TRUE(p.events.frames[4].remote);
    EXPECT_FALSE(p.events.frames[3].remote);
    const TCanMsg &a = p.events.frames[0];
    EXPECT_EQ(+a.id, 0x123u);
    EXPECT_FALSE(a.ext);
    EXPECT_EQ(a.dlc, 3);
    // Compares all eight bytes, so the five beyond the DLC must be 0 and not left over from
    // another frame.
    EXPECT_EQ(std::vector<uint8_t>(a.data, a.data + 8), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(+a.timestamp, 0) << "no time manager";
    const TCanMsg &b = p.events.frames[1];
    EXPECT_EQ(+b.id, 0x1ABCDEF0u);
    EXPECT_TRUE(b.ext);
    EXPECT_EQ(b.data[7], 0x88);
    EXPECT_EQ(p.events.frames[2].dlc, 0);
    // The claimed length of 15 is cut to 8, the number of data bytes a classic frame has. The DLC
    // can then serve as a bound for data.
    EXPECT_EQ(p.events.frames[3].dlc, 8);
    EXPECT_EQ(p.events.transmitted.size(), 0u);
}

TEST(SocketCanDriver, TransmitWritesTheFrameWithItsFlags)
{
    PairedDriver p;
    TCanMsg msg;
    msg.id = 0x18FEF100;
    msg.ext = true;
    msg.dlc = 2;
    msg.data[0] = 0xAB;
    msg.data[1] = 0xCD;
    msg.data[5] = 0x77;  // beyond dlc: not sent
    ASSERT_TRUE(p.driver.Transmit(msg));
    msg.id = 0x7FF;
    msg.ext = false;
    msg.dlc = 0;
    ASSERT_TRUE(p.driver.Transmit(msg));

    const auto first = p.take();
    ASSERT_TRUE(first);
    // The kernel's frame has no separate field for the extended format: the flag is a bit in
    // can_id above the 29 id bits. The second frame has the highest 11-bit id and must go without
    // it.
    EXPECT_EQ(first->can_id, 0x18FEF100u | CAN_EFF_FLAG);
    EXPECT_EQ(first->can_dlc, 2);
    EXPECT_EQ(first->data[1], 0xCD);
    EXPECT_EQ(first->data[5], 0);
    const auto second = p.take();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->can_id, 0x7FFu);
    ASSERT_EQ(p.events.transmitted.size(), 2u);
    EXPECT_EQ(p.events.transmitted[0].data[5], 0) << "the frame as it went out";
    EXPECT_EQ(p.events.frames.size(), 0u) << "a socket does not hear its own frames";

    // Without a connection Transmit returns false and raises no event, so the count stays at 2.
    p.driver.Disconnect();
    EXPECT_FALSE(p.driver.Transmit(msg));
    EXPECT_EQ(p.events.transmitted.size(), 2u);
}

TEST(SocketCanDriver, ErrorFramesAreCountedByClassAndTracedAndBusOffIsRaisedOnce)
{
    PairedDriver p;
    p.send(CAN_ERR_FLAG | CAN_ERR_CRTL, {0, CAN_ERR_CRTL_RX_WARNING}, 8);
    p.send(CAN_ERR_FLAG | CAN_ERR_BUSOFF, {}, 8);
    // One frame with two classes. It adds 1 to the total but 1 to each class, so the class counts
    // sum to 4 for 3 error frames.
    p.send(CAN_ERR_FLAG | CAN_ERR_BUSOFF | CAN_ERR_ACK, {}, 8);
    p.send(0x10, {1});
    p.driver.ReadMessages();
    EXPECT_EQ(p.driver.ErrorFrameCount(), 3u);
    // The class number is the position of the class bit in the id: CAN_ERR_BUSOFF is 0x40, bit 6;
    // CAN_ERR_CRTL is 0x04, bit 2; CAN_ERR_ACK is 0x20, bit 5.
    EXPECT_EQ(p.driver.ErrorFramesOfClass(6), 2u); // bus off
    EXPECT_EQ(p.driver.ErrorFramesOfClass(2), 1u); // controller
    EXPECT_EQ(p.driver.ErrorFramesOfClass(5), 1u); // no acknowledge
    EXPECT_TRUE(p.driver.BusOff());
    EXPECT_EQ(p.events.busErrors, 1);
    ASSERT_EQ(p.events.frames.size(), 4u);
    EXPECT_TRUE(p.events.frames[0].error);
    // The traced id keeps the class bits but not CAN_ERR_FLAG, which has become the error field.
    EXPECT_EQ(+p.events.frames[0].id, uint32_t(CAN_ERR_CRTL));
    EXPECT_EQ(p.events.frames[0].data[1], CAN_ERR_CRTL_RX_WARNING);
    EXPECT_EQ(+p.events.frames[2].id, uint32_t(CAN_ERR_BUSOFF | CAN_ERR_ACK));
    EXPECT_FALSE(p.events.frames[3].error);
    EXPECT_EQ(+p.events.frames[3].id, 0x10u);

    ASSERT_TRUE(p.driver.Connect()) << "a new connection starts a new count";
    EXPECT_EQ(p.driver.ErrorFrameCount(), 0u);
    EXPECT_FALSE(p.driver.BusOff());
}

TEST(SocketCanDriver, TimeStampsAreTheKernelsMovedOntoTheTimeBase)
{
    PairedDriver p;
    TTimeManager time;
    // Set only after Connect, so the driver has to take up a time manager during a running
    // connection.
    p.driver.SetTimeManager(&time);
    // The clock starts when the time manager's thread first runs, which a busy
    // machine delays; a frame from before that would be clamped to 0.
    while (time.GetTimestamp() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    p.send(0x1, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    p.send(0x2, {});
    const int64_t before = time.GetTimestamp();
    // Both frames are read in one go, long after the first arrived. Stamped at reading, they would
    // lie almost on the same time, and the difference below would show it.
    p.driver.ReadMessages();
    const int64_t after = time.GetTimestamp();

    ASSERT_EQ(p.events.frames.size(), 2u);
    const int64_t first = p.events.frames[0].timestamp;
    const int64_t second = p.events.frames[1].timestamp;
    EXPECT_LE(second, after);
    EXPECT_GE(second - first, 50000) << "the time between arrivals is kept, not the time of reading";
    // The first frame was sent before the sleep of 60 ms and before was taken after it. Time
    // stamps are in microseconds, so 50000 leaves a margin of 10 ms.
    EXPECT_LE(first, before - 50000);
    EXPECT_GE(first, 0);

    ASSERT_TRUE(p.driver.Transmit(TCanMsg{}));
    // A sent frame gets the time of its sending, which cannot be earlier than the moment read just
    // before.
    EXPECT_GE(+p.events.transmitted[0].timestamp, after);
}

TEST(SocketCanDriver, AClosedPeerEndsReceptionOnce)
{
    PairedDriver p;
    p.send(0x5, {5});
    close(p.bus);
    // Keeps the destructor from closing the descriptor again; by then the number could belong to
    // another file.
    p.bus = -1;
    p.driver.ReadMessages();
    EXPECT_EQ(p.events.frames.size(), 1u) << "what arrived before the end is delivered";
    EXPECT_TRUE(p.driver.ReceptionFailed());
    // Once the end has been met, a further read neither repeats the last frame nor adds one.
    p.driver.ReadMessages();
    EXPECT_EQ(p.events.frames.size(), 1u);

    TCanMsg msg;
    msg.dlc = 1;
    EXPECT_FALSE(p.driver.Transmit(msg)) << "nobody listens any more";
    EXPECT_TRUE(p.events.transmitted.empty());
}

TEST(SocketCanDriver, ABurstOfAHundredThousandFramesArrivesInOrderThroughTheEventLoop)
{
    testApp();
    PairedDriver p;
    constexpr uint32_t total = 100000;
    // The thread gets only a copy of the descriptor. The driver and the event lists stay with the
    // main thread, so they need no lock.
    std::thread bus([fd = p.bus] {
        for (uint32_t i = 0; i < total; ++i) {
            can_frame frame{};
            // The ids go past the 11-bit range, so the frames are extended. 100000 is far below 2
            // to the 29th, so the mask cuts nothing and the id equals i.
            frame.can_id = (i & CAN_EFF_MASK) | CAN_EFF_FLAG;
            frame.can_dlc = 4;
            std::memcpy(frame.data, &i, 4);
            // The sender is faster than the reader, and a full non-blocking socket answers EAGAIN.
            // Trying the same frame again keeps the sequence without gaps; after another error the
            // thread gives up, and the count is never reached.
            while (send(fd, &frame, sizeof(frame), 0) < 0) {
                if (errno != EAGAIN)
                    return;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    });
    const bool all = serveEventsUntil([&] { return p.events.frames.size() >= total; });
    // Has to come before the ASSERT, which returns from the test on failure. Destroying a thread
    // that was not joined would end the whole program.
    bus.join();
    ASSERT_TRUE(all) << p.events.frames.size();
    for (uint32_t i = 0; i < total; ++i) {
        // Frame i carries i both as id and as payload, so a lost, doubled or swapped frame shows
        // at its index, and so does an id paired with another frame's data.
        ASSERT_EQ(+p.events.frames[i].id, i);
        uint32_t payload;
        std::memcpy(&payload, p.events.frames[i].data, 4);
        ASSERT_EQ(payload, i);
    }
}

TEST(SocketCanDriver, ConnectSaysWhyTheRealSocketFails)
{
    // These machines have no SocketCAN in their kernel; where one has, the
    // interface below does not exist.
    TSocketCanDriver driver(hwSocketCan, 1, "trelvano-none0");
    // No open function is given here, so the driver tries a real CAN socket.
    EXPECT_FALSE(driver.Connect());
    EXPECT_FALSE(driver.IsConnected());
    // The test opens a socket of its own to learn which error to expect. If the kernel has no CAN,
    // creating the socket fails; if it has, the unknown interface name does.
    const int probe = socket(PF_CAN, SOCK_RAW, CAN_RAW);
    if (probe < 0) {
        EXPECT_EQ(driver.ConnectError(), "trelvano-none0: " + std::string(std::strerror(EAFNOSUPPORT)));
    } else {
        close(probe);
        EXPECT_EQ(driver.ConnectError(), "trelvano-none0: " + std::string(std::strerror(ENODEV)));
    }
}

TEST(SocketCanInterfaces, ListsCanLinksAndTellsWhichAreUp)
{
    // A small imitation of the kernel's directory of network links. The process id in the name
    // keeps test runs at the same time out of each other's files.
    const auto root = std::filesystem::temp_directory_path() / ("trelvano-sysfs-" + std::to_string(getpid()));
    const auto link = [&](const std::string &name, int type, const std::string &flags) {
        std::filesystem::create_directories(root / name);
        std::ofstream(root / name / "type") << type << "\n";
        std::ofstream(root / name / "flags") << flags << "\n";
    };
    link("vcan0", 280, "0x1");
    link("eth0", 1, "0x1003");
    link("can1", 280, "0x0");
    link("can0", 280, "0x40081");

    // eth0 is up but missing here: only links of type 280, the Linux hardware type for CAN, are
    // listed. The result is sorted by name, whatever the order of creation.
    EXPECT_EQ(ListCanInterfaces(root.string()), (std::vector<std::string>{"can0", "can1", "vcan0"}));
    // Bit 0 of the hexadecimal flags means up: 0x40081 has it, 0x0 does not. An interface without
    // a directory counts as down.
    EXPECT_TRUE(CanInterfaceIsUp("can0", root.string()));
    EXPECT_FALSE(CanInterfaceIsUp("can1", root.string()));
    EXPECT_FALSE(CanInterfaceIsUp("missing", root.string()));
    // A missing directory gives an empty list and no exception, so a system without these entries
    // simply has no CAN interfaces.
    EXPECT_TRUE(ListCanInterfaces((root / "nothing").string()).empty());
    std::filesystem::remove_all(root);
}

TEST(SocketCanDriver, RemoteAndCanFdFramesFromTheBus)
{
    PairedDriver p;
    std::vector<TCanFdMsg> fdFrames;
    // Received has no handler for CAN FD frames, so this one passes them to the local list.
    struct FdSink {
        std::vector<TCanFdMsg> *frames;
        void received(TCanDriver *, const TCanFdMsg &msg) { frames->push_back(msg); }
    } sink{&fdFrames};
    p.driver.OnFdMsgReceived = TCanFdMsgEvent::bind<&FdSink::received>(&sink);

    p.send(0x123 | CAN_RTR_FLAG, {}, 4);
    canfd_frame fd{};
    fd.can_id = 0x1ABCDEF | CAN_EFF_FLAG;
    fd.len = 48;
    fd.flags = CANFD_BRS;
    for (int i = 0; i < 48; ++i)
        fd.data[i] = uint8_t(i + 1);
    // Written directly, because send() builds only the shorter can_frame. The size of the record
    // is what tells the two kinds apart on a CAN socket.
    ASSERT_EQ(write(p.bus, &fd, sizeof(fd)), ssize_t(sizeof(fd)));
    fd.len = 13; // between two lengths: counts as the next, its bytes kept
    fd.flags = CANFD_ESI;
    ASSERT_EQ(write(p.bus, &fd, sizeof(fd)), ssize_t(sizeof(fd)));
    p.driver.ReadMessages();

    ASSERT_EQ(p.events.frames.size(), 1u);
    EXPECT_TRUE(p.events.frames[0].remote);
    EXPECT_EQ(p.events.frames[0].dlc, 4);
    ASSERT_EQ(fdFrames.size(), 2u);
    EXPECT_TRUE(fdFrames[0].msg.fd && fdFrames[0].msg.ext && fdFrames[0].msg.brs && !fdFrames[0].msg.esi);
    EXPECT_EQ(+fdFrames[0].msg.id, 0x1ABCDEFu);
    EXPECT_EQ(fdFrames[0].Length(), 48);
    EXPECT_EQ(fdFrames[0].data[47], 48);
    EXPECT_EQ(fdFrames[1].Length(), 16);
    // Byte 12 was written as 12 + 1 = 13 and is the last one covered by len 13. Byte 13 held 14 in
    // the record but lies beyond len, so it is 0 although the frame now counts 16 bytes.
    EXPECT_EQ(fdFrames[1].data[12], 13);
    EXPECT_EQ(fdFrames[1].data[13], 0);
    EXPECT_TRUE(fdFrames[1].msg.esi);
}

TEST(SocketCanDriver, RemoteFramesAreSentAndCanFdFramesRefusedOnAClassicInterface)
{
    PairedDriver p;
    TCanMsg remote;
    remote.id = 0x7FF;
    remote.dlc = 3;
    remote.remote = true;
    // A remote frame has only a length, no content. This byte must be gone in the transmitted
    // event.
    remote.data[0] = 0xEE;
    ASSERT_TRUE(p.driver.Transmit(remote));
    const auto frame = p.take();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->can_id, 0x7FFu | CAN_RTR_FLAG);
    EXPECT_EQ(frame->can_dlc, 3);
    ASSERT_EQ(p.events.transmitted.size(), 1u);
    EXPECT_TRUE(p.events.transmitted[0].remote);
    EXPECT_EQ(p.events.transmitted[0].data[0], 0);

    EXPECT_FALSE(p.driver.FdCapable()); // the socket pair is no CAN FD interface
    TCanFdMsg fd;
    fd.msg.id = 0x100;
    fd.msg.fd = true;
    fd.msg.dlc = 9;
    EXPECT_FALSE(p.driver.TransmitFd(fd));
    // Sent twice to show that each refusal is counted, not just the first.
    EXPECT_FALSE(p.driver.TransmitFd(fd));
    EXPECT_EQ(p.driver.FdRefusedFrames(), 2u);
    EXPECT_FALSE(p.take());
}

TEST(SocketCanDriver, ErrorFramesTellTheControllersStateAndItsCounters)
{
    PairedDriver p;
    std::vector<TCanBusStatus> changes;
    const auto record = [&](TCanDriver *, const TCanBusStatus &status) { changes.push_back(status); };
    p.driver.OnBusStateChanged = TCanBusStateEvent::fromCallable(record);
    EXPECT_EQ(p.driver.BusStatus().state, TCanBusState::Unknown) << "a socket pair has no controller";

    // The steps build on each other, so their order matters: a frame that lacks the state bits or
    // the counters keeps the earlier values. With CAN_ERR_CNT, data byte 6 is the transmit and
    // byte 7 the receive counter, the reverse of the rx, tx order in this struct. The first step's
    // 5, 97 is thus rx 97 and tx 5.
    const struct {
        canid_t id;
        std::vector<uint8_t> data;
        TCanBusState state;
        int rx, tx;
    } steps[] = {
        {CAN_ERR_CRTL | CAN_ERR_CNT, {0, CAN_ERR_CRTL_RX_WARNING, 0, 0, 0, 0, 5, 97}, TCanBusState::ErrorWarning, 97, 5},
        {CAN_ERR_PROT | CAN_ERR_CNT, {0, 0, 0, 0, 0, 0, 6, 99}, TCanBusState::ErrorWarning, 99, 6}, // counters only
        {CAN_ERR_CRTL, {0, CAN_ERR_CRTL_RX_OVERFLOW}, TCanBusState::ErrorWarning, 99, 6},          // no state bits
        {CAN_ERR_CRTL | CAN_ERR_CNT, {0, CAN_ERR_CRTL_TX_PASSIVE, 0, 0, 0, 0, 130, 99}, TCanBusState::ErrorPassive, 99, 130},
        {CAN_ERR_BUSOFF, {}, TCanBusState::BusOff, 99, 130},
        {CAN_ERR_RESTARTED | CAN_ERR_CNT, {0, 0, 0, 0, 0, 0, 0, 0}, TCanBusState::ErrorActive, 0, 0},
        {CAN_ERR_CRTL, {0, CAN_ERR_CRTL_TX_WARNING}, TCanBusState::ErrorWarning, 0, 0},
        {CAN_ERR_CRTL, {0, CAN_ERR_CRTL_ACTIVE}, TCanBusState::ErrorActive, 0, 0},
    };
    for (const auto &step : steps) {
        p.send(CAN_ERR_FLAG | step.id, step.data, 8);
        p.driver.ReadMessages();
        const TCanBusStatus now = p.driver.BusStatus();
        EXPECT_EQ(now.state, step.state) << std::hex << step.id;
        EXPECT_EQ(now.rxErrors, step.rx) << std::hex << step.id;
        EXPECT_EQ(now.txErrors, step.tx) << std::hex << step.id;
    }
    std::vector<TCanBusState> states;
    for (const TCanBusStatus &change : changes)
        states.push_back(change.state);
    // Eight frames give six events: the second and third leave the warning state as it is.
    EXPECT_EQ(states, (std::vector<TCanBusState>{TCanBusState::ErrorWarning, TCanBusState::ErrorPassive,
                                                 TCanBusState::BusOff, TCanBusState::ErrorActive,
                                                 TCanBusState::ErrorWarning, TCanBusState::ErrorActive}))
        << "one event per change of the state, none for the counters alone";
    EXPECT_EQ(changes[0].rxErrors, 97) << "the event carries the counters of its frame";
}

TEST(SocketCanDriver, TheKernelsStateAndCountersAreAskedForAgainWhenItKnowsThem)
{
    // The query below reads this variable by reference, so assigning to it changes what the driver
    // learns at its next question. The leading true says that the kernel knows a state.
    CanInterfaceControllerState kernel{true, CAN_STATE_ERROR_ACTIVE, 0, 0};
    int queries = 0;
    int bus = -1;
    TSocketCanDriver driver(hwSocketCan, 1, "can0", [&bus](const std::string &) {
        // The driver connects twice in this test, and each time a new pair replaces the old one.
        // The test's old end is closed here first.
        if (bus >= 0)
            close(bus);
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends) != 0)
            return -1;
        bus = ends[1];
        return ends[0];
    });
    // Set before Connect, which already asks for the state. The first status and the first event
    // come from that question.
    driver.SetStateQuery([&](const std::string &name) {
        EXPECT_EQ(name, "can0");
        ++queries;
        return kernel;
    });
    std::vector<TCanBusStatus> changes;
    const auto record = [&](TCanDriver *, const TCanBusStatus &status) { changes.push_back(status); };
    driver.OnBusStateChanged = TCanBusStateEvent::fromCallable(record);

    driver.RefreshBusStatus();
    EXPECT_EQ(queries, 0) << "not connected";
    ASSERT_TRUE(driver.Connect());
    EXPECT_EQ(driver.BusStatus(), (TCanBusStatus{TCanBusState::ErrorActive, 0, 0}));

    kernel = {true, CAN_STATE_ERROR_WARNING, 97, 4};
    driver.RefreshBusStatus();
    EXPECT_EQ(driver.BusStatus(), (TCanBusStatus{TCanBusState::ErrorWarning, 97, 4}));
    kernel.rxErrors = 101; // the counters alone: no event
    driver.RefreshBusStatus();
    EXPECT_EQ(driver.BusStatus().rxErrors, 101);
    kernel = {true, CAN_STATE_STOPPED, 0, 0}; // an interface set down: the state stays
    driver.RefreshBusStatus();
    EXPECT_EQ(driver.BusStatus().state, TCanBusState::ErrorWarning);
    kernel = {true, CAN_STATE_BUS_OFF, 0, 255};
    driver.RefreshBusStatus();
    // Connect, the warning state and bus off make three events. The changed counter and the
    // stopped interface in between raise none.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[1].state, TCanBusState::ErrorWarning);
    EXPECT_EQ(changes[2].state, TCanBusState::BusOff);

    // An interface without a state in the kernel (vcan) is asked once, at Connect.
    kernel = {};
    ASSERT_TRUE(driver.Connect());
    // Taken after Connect, which asks once itself. The refresh must leave the number alone, since
    // the answer was that there is no state to ask for.
    const int atConnect = queries;
    driver.RefreshBusStatus();
    EXPECT_EQ(queries, atConnect);
    EXPECT_EQ(driver.BusStatus().state, TCanBusState::Unknown);
    close(bus);
}
