// SPDX-License-Identifier: GPL-3.0-or-later
// What a measurement makes of the interface's CAN FD setup (the start line, the
// bus load's data bit rate, a PEAK channel opened for CAN FD) and of the
// controller's state (one output line per change, the status panel).

#include "can/candriver.h"
#include "can/fakepcan/fakepcan.h"
#include "can/peakdriver.h"
#include "config/explorersettings.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/measurementview.h"
#include "main/statuspanels.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace {

// A driver whose controller state the test sets.
class StateDriver final : public TCanDriver {
public:
    StateDriver() : TCanDriver(hwPeakUsb, 1) {}
    // The base class connects first, then the opening state is reported, so the measurement learns
    // of it while it is still starting.
    bool Connect() override
    {
        TCanDriver::Connect();
        setBusStatus(opened);
        return true;
    }
    // The counters default to -1, which no real count can be, for changes that come without them.
    void change(TCanBusState state, int16_t rx = -1, int16_t tx = -1) { setBusStatus({state, rx, tx}); }
    // Read in Connect, so it has to be set before the measurement opens the driver; the factory in
    // useStateDriver does that.
    TCanBusStatus opened{TCanBusState::ErrorActive, 0, 0};
};

class PanelView final : public TSilentMeasurementView {
public:
    void setStatusPanelText(int panel, const QString &text) override { panels[panel] = text; }
    // Holds the latest text of each panel. Looking up a panel that was never written yields a null
    // string.
    std::map<int, QString> panels;
};

// The parts store is a base class, so output, busload and the other parts exist before the
// measurement member is built on them and outlive it.
struct BusStateMeasurement : ::testing::Test, TMeasurementPartsStore {
    BusStateMeasurement()
    {
        // The application object is made once and stays for the rest of the process, shared by
        // later tests. It keeps references to argc and argv, so these must be static.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_main";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        explorer.CanName = QStringLiteral("Loopback CAN");
        explorer.CanHardware = hwLoopback;
        explorer.CanChannel = 1;
        // The setting is a code, not a rate: 2 appears as 500000 bits/sec in the start line.
        explorer.CanBaudrate = 2;
    }
    // Ends a measurement that a failed ASSERT left running, while view and settings still exist.
    // Tests that already stopped reach it too, so a second Stop must do no harm.
    ~BusStateMeasurement() override { measurement.Stop(); }

    void useStateDriver(TCanBusStatus opened = {TCanBusState::ErrorActive, 0, 0})
    {
        // Each call makes a new driver and hands it to the measurement, which owns it. stateDriver
        // only observes, so it is taken before the move and is usable just as long as the
        // measurement keeps that driver.
        measurement.SetDriverFactory([this, opened](std::unique_ptr<TCanDriver> &driver, int32_t, int32_t) {
            auto state = std::make_unique<StateDriver>();
            state->opened = opened;
            stateDriver = state.get();
            driver = std::move(state);
            return true;
        });
    }
    // Matches part of a line and respects case, so prefixes such as [ERROR] do not matter.
    int linesWith(const QString &text) const { return int(output.lines().filter(text).size()); }

    ExplorerSettings explorer;
    PanelView view;
    // Needs explorer and view to be declared above it. The tests change explorer afterwards, and
    // the next Start goes by the new values.
    TMeasurement measurement{view, parts(explorer)};
    StateDriver *stateDriver = nullptr;
};

} // namespace

TEST_F(BusStateMeasurement, TheStartLineNamesTheDataPhaseOfACanFdInterface)
{
    explorer.CanFd = true;
    explorer.CanDataBitrate = 4000000;
    ASSERT_TRUE(measurement.Start());
    EXPECT_EQ(output.Get(1), "Using Loopback CAN on channel 1 (500000 bits/sec, CAN FD data phase 4000000 bits/sec).");
    // The bus load estimator needs this rate to weigh the data phase of frames that switch their
    // bit rate.
    EXPECT_EQ(busload.DataBitRate, 4000000);
    measurement.Stop();

    explorer = ExplorerSettings(); // classic: the line as it always was, CAN FD frames at the default data bit rate
    ASSERT_TRUE(measurement.Start());
    EXPECT_EQ(output.Get(1), "Using Loopback CAN on channel 1 (500000 bits/sec).");
    EXPECT_EQ(busload.DataBitRate, CanSettings::DefaultDataBitrate);
}

TEST_F(BusStateMeasurement, APeakChannelOpensForCanFdWhenTheConfigurationSaysSo)
{
    // The fake library's channels are shared by the whole process, so leftovers of other tests are
    // cleared first.
    fakepcan::reset();
    explorer.CanName = QStringLiteral("Peak CAN USB");
    explorer.CanHardware = hwPeakUsb;
    explorer.CanFd = true;
    explorer.CanDataBitrate = 5000000;
    measurement.SetDriverFactory([](std::unique_ptr<TCanDriver> &driver, int32_t hardware, int32_t channel) {
        driver = std::make_unique<TPeakDriver>(hardware, channel, FAKEPCAN_PATH);
        return true;
    });
    ASSERT_TRUE(measurement.Start()) << output.lines().join('\n').toStdString();
    const fakepcan::ChannelState channel = fakepcan::channel(0x51);
    EXPECT_TRUE(channel.fd);
    // One data bit lasts 1 + 12 + 3 = 16 time quanta; with a prescaler of 1 and 5 Mbit/s that
    // takes an 80 MHz clock.
    EXPECT_NE(channel.bitrateFd.find("data_brp=1, data_tseg1=12, data_tseg2=3"), std::string::npos)
        << channel.bitrateFd;
    EXPECT_EQ(output.Get(1), "Using Peak CAN USB on channel 1 (500000 bits/sec, CAN FD data phase 5000000 bits/sec).");
    // No counters follow in brackets here, unlike with StateDriver, which reports them.
    EXPECT_EQ(view.panels[StatusPanelBusState], "Bus: error active");

    fakepcan::pushStatus(0x51, PCAN_ERROR_BUSPASSIVE);
    QCoreApplication::processEvents();
    // The cast holds because the factory above builds nothing but a TPeakDriver. Reading directly
    // spares the test from waiting for the driver to be polled.
    static_cast<TPeakDriver *>(measurement.Driver())->ReadMessages();
    EXPECT_EQ(linesWith(QStringLiteral("Bus state: error passive.")), 1);
    EXPECT_EQ(view.panels[StatusPanelBusState], "Bus: error passive");

    // Error frames the adapter reports are counted per class at the stop.
    TPCANMsgFD error;
    error.MSGTYPE = PCAN_MESSAGE_ERRFRAME;
    // For an error frame the ID carries the error class; 2 is listed as a protocol violation
    // below.
    error.ID = 2;
    fakepcan::pushFd(0x51, error);
    fakepcan::pushFd(0x51, error);
    // The frames have to be read before Stop, since the totals are written there.
    static_cast<TPeakDriver *>(measurement.Driver())->ReadMessages();
    measurement.Stop();
    EXPECT_EQ(linesWith(QStringLiteral("[ERROR] The bus reported 2 error frames.")), 1);
    EXPECT_EQ(linesWith(QStringLiteral("Error frames by class: protocol violation 2.")), 1);
}

TEST_F(BusStateMeasurement, EachChangeOfTheStateIsOneLineAndThePanelFollows)
{
    useStateDriver();
    ASSERT_TRUE(measurement.Start());
    EXPECT_EQ(output.Count(), 2) << "error active at the start is no news";
    EXPECT_EQ(view.panels[StatusPanelBusState], "Bus: error active (Rx 0, Tx 0)");

    // A change of state updates line and panel at once, without a timer tick.
    stateDriver->change(TCanBusState::ErrorWarning, 97, 3);
    EXPECT_EQ(output.lines().last(), "Bus state: warning (receive errors 97, transmit errors 3).");
    EXPECT_EQ(view.panels[StatusPanelBusState], "Bus: warning (Rx 97, Tx 3)");
    stateDriver->change(TCanBusState::ErrorWarning, 110, 3); // the counters alone: no line
    EXPECT_EQ(output.Count(), 3);
    measurement.TimerTick(); // the panel shows the counters twice a second
    EXPECT_EQ(view.panels[StatusPanelBusState], "Bus: warning (Rx 110, Tx 3)");

    stateDriver->change(TCanBusState::ErrorPassive, 128, 3);
    stateDriver->change(TCanBusState::BusOff);
    // Ticks while the state stays at bus off must not write its line again.
    measurement.TimerTick();
    measurement.TimerTick();
    stateDriver->change(TCanBusState::ErrorActive, 0, 0);
    // Skips the two start lines. The list then proves that neither the change from 97 to 110 nor
    // the ticks added a line.
    const QStringList lines = output.lines().mid(2);
    EXPECT_EQ(lines, (QStringList{"Bus state: warning (receive errors 97, transmit errors 3).",
                                  "Bus state: error passive (receive errors 128, transmit errors 3).",
                                  "[ERROR] Bus off: the CAN controller has left the bus.",
                                  "Bus state: error active (receive errors 0, transmit errors 0)."}));
    measurement.Stop();
    EXPECT_EQ(view.panels[StatusPanelBusState], "Bus: error active (Rx 0, Tx 0)") << "kept after the stop";

    ASSERT_TRUE(measurement.Start());
    EXPECT_EQ(linesWith(QStringLiteral("Bus state:")), 0) << "a new measurement, a new output";
}

TEST_F(BusStateMeasurement, AnInterfaceThatOpensInTroubleIsToldAfterTheStartLines)
{
    useStateDriver({TCanBusState::ErrorPassive, 130, 0});
    ASSERT_TRUE(measurement.Start());
    // The driver reports its state during Connect, yet the line has to come third, behind both
    // start lines.
    ASSERT_EQ(output.Count(), 3);
    EXPECT_EQ(output.Get(2), "Bus state: error passive (receive errors 130, transmit errors 0).");
    EXPECT_EQ(view.panels[StatusPanelBusState], "Bus: error passive (Rx 130, Tx 0)");
}

TEST_F(BusStateMeasurement, AnInterfaceWithoutAStateShowsNoPanel)
{
    useStateDriver({});
    ASSERT_TRUE(measurement.Start());
    EXPECT_EQ(output.Count(), 2);
    // Holds whether the panel was set to an empty text or never written at all.
    EXPECT_EQ(view.panels[StatusPanelBusState], QString());
}

TEST_F(BusStateMeasurement, AFlappingBusFillsNoOutputWindow)
{
    useStateDriver();
    ASSERT_TRUE(measurement.Start());
    const int changes = TMeasurement::MaxBusStateLines + 50;
    // The bus opens error active and n = 0 reports a warning, so every round is a real change and
    // counts towards the limit.
    for (int n = 0; n < changes; ++n)
        stateDriver->change(n % 2 ? TCanBusState::ErrorActive : TCanBusState::ErrorWarning);
    // The closing summary says "bus state" in lower case and without a colon, so it would not be
    // counted here.
    EXPECT_EQ(linesWith(QStringLiteral("Bus state:")), TMeasurement::MaxBusStateLines);
    measurement.Stop();
    // Stop reports what went over the limit: MaxBusStateLines + 50 changes less MaxBusStateLines
    // written leaves 50.
    EXPECT_EQ(linesWith(QStringLiteral("[ERROR] 50 further changes of the bus state were not written.")), 1);
}
