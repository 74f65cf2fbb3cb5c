// SPDX-License-Identifier: GPL-3.0-or-later
// A measurement on a SocketCAN interface: frames from the bus reach the trace,
// and what goes wrong on the interface (it cannot be opened, the bus goes off,
// error frames, the interface vanishes) is told once in the output window.
// A socket pair stands in for the CAN_RAW socket.

#include "can/socketcandriver.h"
#include "config/explorersettings.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/measurementview.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <linux/can.h>
#include <linux/can/error.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Runs a TMeasurement with a real TSocketCanDriver while the test plays the bus at the other end
// of a socket pair. The constructor installs a driver factory, which Start uses to open the
// "interface". After that send() writes a frame to the far end, deliver() makes the driver read
// what is waiting, and TimerTick() and Stop() bring the reports that build up over time. The tests
// read the outcome from messageList, the counters and the lines in output.
struct SocketCanMeasurement : ::testing::Test, TMeasurementPartsStore {
    SocketCanMeasurement()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_main";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        explorer.CanHardware = hwSocketCan;
        explorer.CanChannel = 1;
        explorer.CanName = QStringLiteral("SocketCAN vcan0");
        explorer.CanInterface = QStringLiteral("vcan0");
        // The lambdas read explorer and refuseWith when they are called, not here, so a test can
        // set refuseWith right up to Start().
        measurement.SetDriverFactory([this](std::unique_ptr<TCanDriver> &driver, int32_t hardware, int32_t channel) {
            driver = std::make_unique<TSocketCanDriver>(hardware, channel, explorer.CanInterface.toStdString(),
                                                        [this](const std::string &name) {
                                                            openedName = name;
                                                            // Fails as opening a socket does, with -1 and the
                                                            // reason in errno; the driver's message is expected
                                                            // to name that reason.
                                                            if (refuseWith) {
                                                                errno = refuseWith;
                                                                return -1;
                                                            }
                                                            int ends[2];
                                                            // SOCK_SEQPACKET keeps record boundaries, so one
                                                            // read yields one whole frame as on a CAN_RAW
                                                            // socket. SOCK_NONBLOCK lets a read on an empty
                                                            // socket return at once instead of hanging the test.
                                                            socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends);
                                                            // The test keeps this end and closes it; the other
                                                            // end goes to the driver.
                                                            bus = ends[1];
                                                            return ends[0];
                                                        });
            return true;
        });
    }
    ~SocketCanMeasurement() override
    {
        // Stop() also runs here after tests that have stopped already or whose start failed. It
        // comes before the far end is closed, so that the closing is not taken for a vanished
        // interface.
        measurement.Stop();
        // Still -1 when no interface was opened, or when the test closed its end itself.
        if (bus >= 0)
            close(bus);
    }

    void send(canid_t id)
    {
        can_frame frame{};
        // The identifier comes with its flag bits, so the same helper sends standard, extended and
        // error frames.
        frame.can_id = id;
        frame.can_dlc = 8;
        ASSERT_EQ(write(bus, &frame, sizeof(frame)), ssize_t(sizeof(frame)));
    }
    // Reads directly instead of waiting for an event loop, so a test knows exactly when its frames
    // have arrived. The cast holds because the factory creates no other driver type.
    void deliver() { static_cast<TSocketCanDriver *>(measurement.Driver())->ReadMessages(); }
    int linesWith(const QString &text) const { return int(output.lines().filter(text).size()); }

    ExplorerSettings explorer;
    TSilentMeasurementView view;
    // Declared after explorer and view because its initializer uses both, and members are
    // constructed in the order of declaration.
    TMeasurement measurement{view, parts(explorer)};
    int bus = -1;
    int refuseWith = 0;
    std::string openedName;
};

} // namespace

TEST_F(SocketCanMeasurement, FramesFromTheInterfaceAreCountedAndTraced)
{
    ASSERT_TRUE(measurement.Start());
    EXPECT_EQ(openedName, "vcan0");
    send(0x100);
    // 1ABCDE is above 7FF and so needs the extended format.
    send(0x1ABCDE | CAN_EFF_FLAG);
    deliver();
    EXPECT_EQ(measurement.RxCount(), 2u);
    EXPECT_EQ(messageList.Count(), 2);
    EXPECT_EQ(linesWith(QStringLiteral("Using SocketCAN vcan0 on channel 1")), 1);
}

TEST_F(SocketCanMeasurement, AnInterfaceThatCannotBeOpenedAbortsTheStartAndSaysWhy)
{
    const struct {
        int error;
        const char *reason;
    } cases[] = {{ENODEV, "No such device"}, {ENETDOWN, "Network is down"},
                 {EAFNOSUPPORT, "Address family not supported by protocol"}};
    for (const auto &c : cases) {
        // All cases use the same measurement, so this also checks that a failed start can be
        // followed by another.
        refuseWith = c.error;
        EXPECT_FALSE(measurement.Start()) << c.reason;
        EXPECT_FALSE(measurement.MeasurementRunning());
        // The whole output is compared, so a line left over from the previous case would fail the
        // next one.
        EXPECT_EQ(output.lines(),
                  (QStringList{QStringLiteral("[ERROR] Could not connect to SocketCAN vcan0 (channel 1)."),
                               QStringLiteral("[ERROR] vcan0: ") + QString::fromUtf8(c.reason) + QStringLiteral("."),
                               QStringLiteral("Start of measurement aborted.")}))
            << c.reason;
    }
}

TEST_F(SocketCanMeasurement, BusOffAndAVanishedInterfaceAreToldOnceAndErrorFramesAtTheStop)
{
    ASSERT_TRUE(measurement.Start());
    send(CAN_ERR_FLAG | CAN_ERR_BUSOFF);
    send(CAN_ERR_FLAG | CAN_ERR_BUSOFF);
    send(0x10);
    deliver();
    // Two ticks, so that a message repeated on every tick would show up as a second line.
    measurement.TimerTick();
    measurement.TimerTick();
    EXPECT_EQ(linesWith(QStringLiteral("[ERROR] Bus off")), 1);
    EXPECT_EQ(measurement.RxCount(), 1u) << "error frames are not traced";

    // With the far end closed the driver's read finds the end of the connection, which plays the
    // part of the vanished interface.
    close(bus);
    // Keeps the destructor from closing the same descriptor number again.
    bus = -1;
    deliver();
    measurement.TimerTick();
    measurement.TimerTick();
    EXPECT_EQ(linesWith(QStringLiteral("[ERROR] Reception stopped")), 1);
    // Losing the interface ends the reception but not the measurement; only Stop() does that.
    EXPECT_TRUE(measurement.MeasurementRunning());

    measurement.Stop();
    // Both bus off frames count here although they gave a single line above.
    EXPECT_EQ(linesWith(QStringLiteral("[ERROR] The bus reported 2 error frames.")), 1);
}

TEST_F(SocketCanMeasurement, TheControllersStateFromErrorFramesIsOneLinePerChange)
{
    ASSERT_TRUE(measurement.Start());
    // Builds an error frame as linux/can/error.h lays it out: controller state in byte 1, transmit
    // error counter in byte 6, receive error counter in byte 7.
    auto sendError = [this](canid_t classes, uint8_t controller, uint8_t tx, uint8_t rx) {
        can_frame frame{};
        frame.can_id = CAN_ERR_FLAG | classes;
        frame.can_dlc = 8;
        frame.data[1] = controller;
        frame.data[6] = tx;
        frame.data[7] = rx;
        ASSERT_EQ(write(bus, &frame, sizeof(frame)), ssize_t(sizeof(frame)));
    };
    sendError(CAN_ERR_CRTL | CAN_ERR_CNT, CAN_ERR_CRTL_TX_WARNING, 96, 0);
    // The state is still warning and only the counter moved from 96 to 97, so this frame must not
    // add a line.
    sendError(CAN_ERR_CRTL | CAN_ERR_CNT, CAN_ERR_CRTL_TX_WARNING, 97, 0);
    sendError(CAN_ERR_CRTL | CAN_ERR_CNT, CAN_ERR_CRTL_TX_PASSIVE, 128, 0);
    sendError(CAN_ERR_BUSOFF, 0, 0, 0);
    deliver();
    // Bus off is read and ticked before the restart is sent, so the two changes arrive separately.
    measurement.TimerTick();
    sendError(CAN_ERR_RESTARTED | CAN_ERR_CNT, 0, 0, 0);
    deliver();
    // The filter is case-sensitive and the list must match in full, which also shows that no line
    // with 97 was written.
    EXPECT_EQ(output.lines().filter(QStringLiteral("Bus")),
              (QStringList{"Bus state: warning (receive errors 0, transmit errors 96).",
                           "Bus state: error passive (receive errors 0, transmit errors 128).",
                           "[ERROR] Bus off: the CAN controller has left the bus.",
                           "Bus state: error active (receive errors 0, transmit errors 0)."}));
    measurement.Stop();
    // A frame counts in each class whose bit it carries: three frames have both controller and
    // counter bits, and the restart adds the fourth counter, so five frames give nine counts.
    EXPECT_EQ(linesWith(QStringLiteral("Error frames by class: controller 3, bus off 1, restarted 1, error counters 4.")), 1)
        << output.lines().join('\n').toStdString();
}

// What cannot go out as traced does not go out at all: a standard identifier
// above 7FF went on the bus as 000 while the trace showed 800.
TEST_F(SocketCanMeasurement, IdentifiersTheirFrameFormatCannotHoldAreRefusedAndToldOncePerIdentifier)
{
    ASSERT_TRUE(measurement.Start());
    // 7FF and 1FFFFFFF are the largest identifiers of 11 and 29 bits. 800 fails as a standard
    // frame, twice to test the single message, but passes as an extended one.
    const struct {
        uint32_t id;
        bool ext;
        bool sent;
    } frames[] = {
        {0x7FF, false, true}, {0x800, false, false}, {0x800, false, false}, {0xFFFFFFFF, false, false},
        {0x800, true, true},  {0x1FFFFFFF, true, true}, {0x20000000, true, false},
    };
    for (const auto &f : frames) {
        TCanMsg msg;
        msg.id = f.id;
        msg.ext = f.ext;
        msg.dlc = 1;
        EXPECT_EQ(measurement.Driver()->Transmit(msg), f.sent) << std::hex << f.id << (f.ext ? "x" : "");
    }
    // The bus carries exactly the frames the trace shows.
    std::vector<canid_t> onTheBus;
    can_frame frame{};
    // The socket does not block, so the read fails once it is empty and the loop ends.
    while (read(bus, &frame, sizeof frame) == ssize_t(sizeof frame))
        onTheBus.push_back(frame.can_id);
    // The driver adds the extended flag, which tells an extended 800 from a standard one.
    EXPECT_EQ(onTheBus, (std::vector<canid_t>{0x7FF, 0x800 | CAN_EFF_FLAG, 0x1FFFFFFF | CAN_EFF_FLAG}));
    ASSERT_EQ(messageList.Count(), 3);
    EXPECT_EQ(measurement.TxCount(), 3u);

    measurement.TimerTick();
    measurement.TimerTick();
    measurement.Stop();
    const QStringList refused = output.lines().filter(QStringLiteral("[ERROR]"));
    // Four frames were refused but only three identifiers, since 800 was tried twice. The total in
    // the last line counts frames.
    EXPECT_EQ(refused, (QStringList{
                           "[ERROR] Identifier 800 does not fit a standard frame: the CAN interface does not send it.",
                           "[ERROR] Identifier FFFFFFFF does not fit a standard frame: the CAN interface does not send it.",
                           "[ERROR] Identifier 20000000x does not fit an extended frame: the CAN interface does not send it.",
                           "[ERROR] The CAN interface refused 4 frames whose identifier does not fit their frame format.",
                       }));
}
