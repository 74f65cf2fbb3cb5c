// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/generator.h"

#include "can/candriver.h"
#include "timing/timemanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A connected driver that records what it is asked to send.
class RecordingDriver final : public TCanDriver {
public:
    RecordingDriver() : TCanDriver(hwLoopback, 1) { Connect(); }
    bool Transmit(const TCanMsg &msg) override
    {
        sent.push_back(msg.id);
        return IsConnected();
    }
    std::vector<uint32_t> sent;
};

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_generator";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives for the whole test program
    }
}

TTreeData message(uint32_t id, uint32_t period, bool running, char key = 0)
{
    TTreeData e;
    e.msg.id = id;
    e.period = period;
    e.running = running;
    e.key = key;
    return e;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A generator wired to a recording driver and a real time manager. The time
// manager's passes run only when the event loop is served, so the tests below
// call CyclicTick themselves unless they run the loop.
struct GeneratorFixture : ::testing::Test {
    void SetUp() override
    {
        ensureApplication();
        timeManager = std::make_unique<TTimeManager>();
        generator.SetDriver(&driver);
        generator.SetTimeManager(timeManager.get());
    }
    void TearDown() override
    {
        generator.StopTransmission();
        timeManager.reset();
    }
    uint64_t nowMs() const { return uint64_t(timeManager->GetTimestamp() / 1000); }

    RecordingDriver driver;
    std::unique_ptr<TTimeManager> timeManager;
    TGenerator generator;
};

} // namespace

TEST_F(GeneratorFixture, StartSendsRunningMessagesOnceAndZeroesCounts)
{
    TGeneratorList &list = generator.List();
    list.Append(message(1, 100, true));
    list.Append(message(2, 100, false));
    list.Append(message(3, 100, true));
    list.Get(2).editing = true;
    for (int i = 0; i < 3; ++i)
        list.Get(i).count = 42;

    const uint64_t before = nowMs();
    generator.StartTransmission();
    const uint64_t after = nowMs();

    EXPECT_EQ(driver.sent, (std::vector<uint32_t>{1}));
    EXPECT_EQ(list.Get(0).count, 1u);
    EXPECT_EQ(list.Get(1).count, 0u);
    EXPECT_EQ(list.Get(2).count, 0u); // editing: skipped, yet its count is reset
    EXPECT_GE(list.Get(0).nextDue, before + 100);
    EXPECT_LE(list.Get(0).nextDue, after + 100);
    EXPECT_TRUE(generator.MeasurementRunning());

    // The generator's timer is the first one of the measurement, armed for 1 ms.
    ASSERT_EQ(generator.TimerIndex(), 0);
    TMsTimer *timer = timeManager->GetTimer(0);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->Running);
}

TEST_F(GeneratorFixture, TickSendsOnlyDueMessagesAndRearmsTheTimer)
{
    TGeneratorList &list = generator.List();
    list.Append(message(1, 100000, true)); // not due again during the test
    generator.StartTransmission();
    driver.sent.clear();
    TMsTimer *timer = timeManager->GetTimer(generator.TimerIndex());
    ASSERT_NE(timer, nullptr);
    timer->Stop();

    generator.CyclicTick();
    EXPECT_TRUE(driver.sent.empty());
    EXPECT_TRUE(timer->Running);
}

// Without a cyclic message switched on the ticks rest, so an idle measurement
// does not wake the main thread every millisecond; every way to switch one on
// arms them again.
TEST_F(GeneratorFixture, TicksRestWhileNoCyclicMessageIsOn)
{
    TGeneratorList &list = generator.List();
    list.Append(message(1, 10, false));
    generator.StartTransmission();
    TMsTimer *timer = timeManager->GetTimer(generator.TimerIndex());
    ASSERT_NE(timer, nullptr);
    generator.CyclicTick();
    EXPECT_FALSE(timer->Running);

    generator.SetEntryRunning(0, true); // the check box
    EXPECT_TRUE(timer->Running);
    generator.CyclicTick();
    EXPECT_TRUE(timer->Running);
    generator.SetEntryRunning(0, false);
    generator.CyclicTick();
    EXPECT_FALSE(timer->Running);

    list.Get(0).running = true; // the message dialog
    generator.EntryChanged(0);
    EXPECT_TRUE(timer->Running);
    generator.SetEntryRunning(0, false);
    generator.CyclicTick();

    list.Append(message(2, 10, true)); // pasted or added
    EXPECT_TRUE(timer->Running);
    generator.CyclicTick();
    EXPECT_TRUE(timer->Running);
    {
        TEditingGuard guard(list, list.Get(1)); // being edited: still on, the ticks go on
        generator.CyclicTick();
        EXPECT_TRUE(timer->Running);
    }
    generator.StopTransmission();
    EXPECT_FALSE(timer->Running);
    generator.SetEntryRunning(0, true); // no measurement: nothing to arm
    EXPECT_FALSE(timer->Running);
}

TEST_F(GeneratorFixture, PeriodZeroSendsOnEveryTick)
{
    generator.List().Append(message(7, 0, true));
    generator.StartTransmission();
    for (int i = 0; i < 5; ++i)
        generator.CyclicTick();
    EXPECT_EQ(driver.sent.size(), 6u); // start, then every tick
    EXPECT_EQ(generator.List().Get(0).count, 6u);
}

TEST_F(GeneratorFixture, LateTickIsNotMadeUp)
{
    generator.List().Append(message(5, 20, true));
    generator.StartTransmission();
    driver.sent.clear();

    sleepMs(120); // six periods pass without a tick
    const uint64_t before = nowMs();
    generator.CyclicTick();
    const uint64_t after = nowMs();
    EXPECT_EQ(driver.sent.size(), 1u);
    // The next one is due a period after this tick, not after the missed due time.
    const uint64_t nextDue = generator.List().Get(0).nextDue;
    EXPECT_GE(nextDue, before + 20);
    EXPECT_LE(nextDue, after + 20);

    generator.CyclicTick(); // right away: not due yet
    EXPECT_EQ(driver.sent.size(), 1u);
}

// After 2^32 ms (49.7 days) a due time no longer fits 32 bits: one that
// wrapped made every cyclic message go out at every tick.
TEST_F(GeneratorFixture, DueTimesPastTwoToTheThirtyTwoMillisecondsStayInTheirPeriod)
{
    constexpr int64_t wrapMs = int64_t(1) << 32;
    generator.SetTimeManager(nullptr);
    timeManager = std::make_unique<TTimeManager>((wrapMs - 20) * 1000); // the clock starts 20 ms before
    generator.SetTimeManager(timeManager.get());
    generator.List().Append(message(7, 600000, true)); // not due again during the test
    generator.StartTransmission();
    EXPECT_GE(generator.List().Get(0).nextDue, uint64_t(wrapMs - 20 + 600000));
    for (int i = 0; i < 3; ++i)
        generator.CyclicTick();
    while (nowMs() < uint64_t(wrapMs))
        sleepMs(5);
    for (int i = 0; i < 3; ++i)
        generator.CyclicTick();
    EXPECT_EQ(driver.sent, (std::vector<uint32_t>{7}));
}

TEST_F(GeneratorFixture, EditingEntryIsNeverSent)
{
    TGeneratorList &list = generator.List();
    list.Append(message(1, 0, true, 'a'));
    list.Append(message(2, 0, true, 'a'));
    generator.StartTransmission();
    driver.sent.clear();
    {
        TEditingGuard guard(list, list.Get(0));
        generator.CyclicTick();
        generator.TransmitOnKey('a');
        EXPECT_EQ(driver.sent, (std::vector<uint32_t>{2, 2}));
    }
    EXPECT_FALSE(list.Get(0).editing);
    driver.sent.clear();
    generator.CyclicTick();
    EXPECT_EQ(driver.sent, (std::vector<uint32_t>{1, 2}));
}

TEST_F(GeneratorFixture, EditingFlagIsClearedWhenTheEditThrows)
{
    TTreeData &entry = generator.List().Get(generator.List().Append(message(1, 0, true)));
    try {
        TEditingGuard guard(generator.List(), entry);
        throw std::runtime_error("dialog failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(entry.editing);
}

TEST_F(GeneratorFixture, TriggerKeysMatchExactlyAndIgnoreTheCyclicFlag)
{
    TGeneratorList &list = generator.List();
    list.Append(message(1, 100, false, 'a'));
    list.Append(message(2, 100, false, 'A'));
    list.Append(message(3, 100, false, 'a'));
    list.Append(message(4, 100, false, 0));

    generator.TransmitOnKey('a'); // no measurement yet: nothing
    EXPECT_TRUE(driver.sent.empty());

    generator.StartTransmission();
    generator.TransmitOnKey('a');
    generator.TransmitOnKey('A');
    generator.TransmitOnKey('b');
    EXPECT_EQ(driver.sent, (std::vector<uint32_t>{1, 3, 2}));
    EXPECT_EQ(list.Get(0).count, 1u);

    generator.StopTransmission();
    generator.TransmitOnKey('a');
    EXPECT_EQ(driver.sent.size(), 3u);
}

TEST_F(GeneratorFixture, CheckBoxDuringMeasurementSendsAtNextTick)
{
    TGeneratorList &list = generator.List();
    list.Append(message(9, 100000, false));
    generator.SetEntryRunning(0, true); // stopped: only the flag
    EXPECT_TRUE(list.Get(0).running);
    EXPECT_EQ(list.Get(0).nextDue, 0u);
    generator.SetEntryRunning(0, false);

    generator.StartTransmission();
    EXPECT_TRUE(driver.sent.empty());
    list.Get(0).nextDue = uint32_t(nowMs() + 100000);
    generator.SetEntryRunning(0, true);
    generator.CyclicTick();
    EXPECT_EQ(driver.sent, (std::vector<uint32_t>{9}));
    generator.SetEntryRunning(0, false);
    list.Get(0).nextDue = 0;
    generator.CyclicTick();
    EXPECT_EQ(driver.sent.size(), 1u);
}

TEST_F(GeneratorFixture, DoubleClickSendsOnceOnlyDuringAMeasurement)
{
    generator.List().Append(message(4, 100, false));
    generator.TransmitEntry(0);
    EXPECT_TRUE(driver.sent.empty());
    generator.StartTransmission();
    generator.TransmitEntry(0);
    generator.TransmitEntry(1); // no such entry
    EXPECT_EQ(driver.sent, (std::vector<uint32_t>{4}));
    EXPECT_EQ(generator.List().Get(0).count, 1u);
}

TEST_F(GeneratorFixture, WithoutDriverNothingIsCounted)
{
    generator.SetDriver(nullptr);
    generator.List().Append(message(1, 0, true, 'k'));
    generator.StartTransmission();
    generator.CyclicTick();
    generator.TransmitOnKey('k');
    generator.TransmitEntry(0);
    EXPECT_EQ(generator.List().Get(0).count, 0u);
}

TEST_F(GeneratorFixture, StopKeepsCountsAndStopsTheTimer)
{
    generator.List().Append(message(1, 0, true));
    generator.StartTransmission();
    generator.CyclicTick();
    generator.StopTransmission();
    EXPECT_EQ(generator.List().Get(0).count, 2u);
    EXPECT_FALSE(timeManager->GetTimer(generator.TimerIndex())->Running);
    EXPECT_FALSE(generator.MeasurementRunning());
}

// With the event loop running, a 10 ms message goes out about every 10 ms:
// never more often than one per period (plus the start), and the loop keeps
// it going on its own.
TEST_F(GeneratorFixture, CyclicTransmissionFromTheTimeManager)
{
    generator.List().Append(message(1, 10, true));
    QElapsedTimer clock;
    clock.start();
    generator.StartTransmission();
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    generator.StopTransmission();
    const qint64 elapsedMs = clock.elapsed();
    const uint32_t sent = generator.List().Get(0).count;
    EXPECT_LE(sent, uint32_t(1 + elapsedMs / 10 + 1));
    EXPECT_GE(sent, 5u); // generous: a loaded machine still ticks
}

TEST(GeneratorClipboard, TracedFrameBecomesAPausedMessage)
{
    TGenerator generator;
    EXPECT_TRUE(generator.ClipboardEmpty());
    EXPECT_EQ(generator.PasteFromClipboard(), -1);
    EXPECT_TRUE(generator.List().IsEmpty());

    TCanMsg traced;
    traced.id = 0x123;
    traced.ext = true;
    traced.dlc = 2;
    traced.data[0] = 1;
    traced.data[1] = 0xAB;
    traced.timestamp = 2500000;
    generator.SetClipboardMsg(traced);
    ASSERT_EQ(generator.PasteFromClipboard(), 0);
    const TTreeData &e = generator.List().Get(0);
    EXPECT_EQ(e.msg.id, 0x123u);
    EXPECT_TRUE(e.msg.ext);
    EXPECT_EQ(e.msg.dlc, 2);
    EXPECT_EQ(e.msg.data[1], 0xAB);
    EXPECT_EQ(+e.msg.timestamp, 2500000);
    EXPECT_EQ(e.period, 100u);
    EXPECT_FALSE(e.running);
    EXPECT_EQ(e.key, 0);
    EXPECT_TRUE(e.comment.isEmpty());
    EXPECT_EQ(e.count, 0u);
}

TEST(GeneratorClipboard, CopyPasteKeepsTheComment)
{
    TGenerator generator;
    TTreeData source = message(0x55, 250, true, 'x');
    source.comment = QStringLiteral("engine speed");
    generator.List().Append(source);
    generator.CopyToClipboard(0);
    generator.List().Delete(0); // Cut
    ASSERT_EQ(generator.PasteFromClipboard(), 0);
    ASSERT_EQ(generator.PasteFromClipboard(), 1);
    for (int i = 0; i < 2; ++i) {
        const TTreeData &e = generator.List().Get(i);
        EXPECT_EQ(e.msg.id, 0x55u);
        EXPECT_EQ(e.period, 250u);
        EXPECT_TRUE(e.running);
        EXPECT_EQ(e.key, 'x');
        EXPECT_EQ(e.comment, "engine speed");
    }
}

TEST_F(GeneratorFixture, TransmitStampsGiveTheRealPeriodDuringAMeasurement)
{
    TGeneratorList &list = generator.List();
    list.Append(message(1, 0, true));
    EXPECT_EQ(generator.RealPeriod(0).transmissions, 0); // no measurement yet
    // The clock starts when the time manager's thread first runs: until then every stamp is 0.
    for (int i = 0; i < 1000 && timeManager->GetTimestamp() == 0; ++i)
        sleepMs(1);
    ASSERT_GT(timeManager->GetTimestamp(), 0);
    generator.StartTransmission();
    for (int i = 0; i < 5; ++i) {
        sleepMs(2);
        generator.CyclicTick();
    }
    const TTransmitStamps::Summary s = generator.RealPeriod(0);
    EXPECT_EQ(s.transmissions, 6); // the start and five ticks
    EXPECT_GE(s.meanPeriodMs, 1.5);
    EXPECT_GE(s.largestGapMs, s.meanPeriodMs);

    // A message pasted during the measurement has its own, empty record.
    generator.CopyToClipboard(0);
    const int pasted = generator.PasteFromClipboard();
    EXPECT_EQ(generator.RealPeriod(pasted).transmissions, 0);
    generator.TransmitEntry(pasted);
    EXPECT_EQ(generator.RealPeriod(pasted).transmissions, 1);

    generator.StopTransmission();
    EXPECT_EQ(generator.RealPeriod(0).transmissions, 0);
}

TEST_F(GeneratorFixture, EditingGuardLetsGoOfAnEntryThatLeavesTheList)
{
    TGeneratorList &list = generator.List();
    list.Append(message(1, 0, true));
    list.Append(message(2, 0, true));
    int removedNotices = 0;
    {
        TEditingGuard guard(list, list.Get(1));
        QObject::connect(&guard, &TEditingGuard::entryRemoved, [&] { ++removedNotices; });
        list.Delete(0); // another entry: the guard keeps its own
        EXPECT_EQ(guard.Entry(), &list.Get(0));
        list.SetSorting(0, false); // reordering keeps it too
        EXPECT_EQ(guard.Entry(), &list.Get(0));
        list.Delete(0);
        EXPECT_EQ(guard.Entry(), nullptr);
    } // the destructor must not touch the freed entry (ASan)
    EXPECT_EQ(removedNotices, 1);
    {
        list.Append(message(3, 0, true));
        TEditingGuard guard(list, list.Get(0));
        list.Clear();
        EXPECT_EQ(guard.Entry(), nullptr);
    }
    EXPECT_EQ(removedNotices, 1); // that guard had no listener
}
