// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/candriver.h"
#include "can/candriverfactory.h"
#include "can/loopbackdriver.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Counts the base operations a reconnect goes through.
class SpyDriver final : public TCanDriver {
public:
    SpyDriver() : TCanDriver(hwLoopback, 1) {}
    // Disconnects while the object is still a SpyDriver. In the base class destructor a virtual
    // call would no longer reach the override here.
    ~SpyDriver() override
    {
        if (IsConnected())
            Disconnect();
    }
    bool Connect() override
    {
        // Counts the call before passing it on, so calls that the base class makes itself through
        // the virtual methods are counted as well.
        ++connects;
        return TCanDriver::Connect();
    }
    void Disconnect() override
    {
        ++disconnects;
        TCanDriver::Disconnect();
    }
    int connects = 0;
    int disconnects = 0;
};

} // namespace

TEST(CanDriver, StartsDisconnectedAt500kWithoutTimeManager)
{
    TCanDriver driver(hwPeakPci, 5);
    EXPECT_FALSE(driver.IsConnected());
    EXPECT_EQ(driver.baudrateIndex(), 2);
    EXPECT_EQ(driver.GetBaudrate(), 500000u);
    EXPECT_EQ(driver.hardware(), hwPeakPci);
    EXPECT_EQ(driver.channel(), 5);
    EXPECT_EQ(driver.timeManager(), nullptr);
    EXPECT_FALSE(driver.OnMsgReceived);
    EXPECT_FALSE(driver.OnMsgTransmitted);
    EXPECT_FALSE(driver.OnBusError);
    // This is the base class's own answer. The factory's GetCanChannelCount, tested at the end,
    // gives 8 for the same hardware.
    EXPECT_EQ(TCanDriver::GetChannelCount(hwPeakUsb), 1);
}

TEST(CanDriver, BitRateTable)
{
    // The position in this array is the bit rate index, so index 2 is the default of 500000.
    const uint32_t expected[] = {1000000, 800000, 500000, 250000, 125000, 100000,
                                 83333,   33333,  20000,  10000,  5000};
    TCanDriver driver(hwLoopback, 1);
    for (int index = 0; index <= 10; ++index) {
        driver.SetBaudrate(index);
        EXPECT_EQ(driver.GetBaudrate(), expected[index]) << index;
    }
    // An index outside the table is kept as it is and not clamped; only the bit rate reads as 0.
    for (int index : {-1, 11, 1000}) {
        driver.SetBaudrate(index);
        EXPECT_EQ(driver.GetBaudrate(), 0u) << index;
        EXPECT_EQ(driver.baudrateIndex(), index);
    }
}

TEST(CanDriver, TransmitReturnsTheConnectionState)
{
    // The plain base class has no bus behind it, so Transmit has nothing to report but whether the
    // driver is connected.
    TCanDriver driver(hwLoopback, 1);
    EXPECT_FALSE(driver.Transmit(TCanMsg{}));
    EXPECT_TRUE(driver.Connect());
    EXPECT_TRUE(driver.Transmit(TCanMsg{}));
    driver.Disconnect();
    EXPECT_FALSE(driver.Transmit(TCanMsg{}));
}

TEST(CanDriver, SetBaudrateReconnectsOnlyWhenConnectedAndChanged)
{
    SpyDriver driver;
    driver.SetBaudrate(4);
    // Changing the rate of a driver that is not connected only stores the index.
    EXPECT_EQ(driver.connects + driver.disconnects, 0);
    EXPECT_EQ(driver.baudrateIndex(), 4);

    driver.Connect();
    driver.SetBaudrate(4);  // the same index: nothing happens
    EXPECT_EQ(driver.connects, 1);
    EXPECT_EQ(driver.disconnects, 0);

    // A changed index on a connected driver costs one Disconnect and one Connect. The counts go
    // from 1 and 0 to 2 and 1, and the driver ends up connected at the new rate.
    driver.SetBaudrate(0);
    EXPECT_EQ(driver.connects, 2);
    EXPECT_EQ(driver.disconnects, 1);
    EXPECT_TRUE(driver.IsConnected());
    EXPECT_EQ(driver.GetBaudrate(), 1000000u);
}

TEST(CanDriver, ConnectOnAConnectedDriverDisconnectsFirst)
{
    SpyDriver driver;
    driver.Connect();
    // The second Connect goes through the overridden Disconnect, which is how the spy sees it.
    EXPECT_TRUE(driver.Connect());
    EXPECT_EQ(driver.disconnects, 1);
    EXPECT_TRUE(driver.IsConnected());
}

TEST(CanDriver, EventsAcceptMethodsOfObjects)
{
    struct Listener {
        int received = 0;
        // Starts at -1 so that the code 0 sent below can be told from a handler that was never
        // called.
        int lastCode = -1;
        void onMsg(TCanDriver *, const TCanMsg &msg) { received += msg.dlc; }
        void onError(TCanDriver *, int32_t code) { lastCode = code; }
    } listener;
    TCanDriver driver(hwLoopback, 1);
    // The method is a template argument and the object a pointer, so the listener has to exist for
    // as long as the event may be called.
    driver.OnMsgReceived = TCanMsgEvent::bind<&Listener::onMsg>(&listener);
    driver.OnBusError = TCanErrorEvent::bind<&Listener::onError>(&listener);
    TCanMsg msg;
    msg.dlc = 3;
    driver.OnMsgReceived(&driver, msg);
    driver.OnBusError(&driver, 0);
    EXPECT_EQ(listener.received, 3);
    EXPECT_EQ(listener.lastCode, 0);
    // Assigning nullptr unbinds the handler, and the event tests as false again.
    driver.OnMsgReceived = nullptr;
    EXPECT_FALSE(driver.OnMsgReceived);
}

TEST(CanDriverFactory, CreatesTheLoopbackAndRefusesUnknownTypes)
{
    std::unique_ptr<TCanDriver> driver;
    ASSERT_TRUE(CreateCanDriver(driver, hwLoopback, 1));
    ASSERT_NE(dynamic_cast<TLoopBackDriver *>(driver.get()), nullptr);
    EXPECT_EQ(driver->hardware(), hwLoopback);

    // Remembers the driver already held: a refused type must neither replace nor release it.
    TCanDriver *before = driver.get();
    for (int hardware : {5, -1, 100}) {
        EXPECT_FALSE(CreateCanDriver(driver, hardware, 1)) << hardware;
        EXPECT_EQ(driver.get(), before) << "left untouched";
    }
}

TEST(CanDriverFactory, ConstructorErrorsReachTheCaller)
{
    std::unique_ptr<TCanDriver> driver;
    try {
        // Channel 2 makes the loopback constructor throw. The exception passes through the
        // factory, which returns false only for types it does not know.
        CreateCanDriver(driver, hwLoopback, 2);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Channel not supported by TLoopBackDriver");
    }
    // The throw comes before anything is stored, so the caller's pointer is still empty.
    EXPECT_EQ(driver, nullptr);
}

TEST(CanDriverFactory, ChannelCounts)
{
    // The numbers 5 and -1 stand for no known driver and get 1, not 0 or an error.
    const struct {
        int hardware;
        int channels;
    } cases[] = {{hwPeakUsb, 8}, {hwPeakPci, 8}, {hwPeakPcCard, 2}, {hwLoopback, 1}, {hwSocketCan, 1}, {5, 1}, {-1, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(GetCanChannelCount(c.hardware), c.channels) << c.hardware;
}
