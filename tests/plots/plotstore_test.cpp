// SPDX-License-Identifier: GPL-3.0-or-later
// The sample store of the plotted signals and its decimation to pixel columns.

#include "plots/plotcsv.h"
#include "plots/plotframe.h"
#include "plots/plotdecimation.h"
#include "plots/plotsamplestore.h"
#include "plots/plotviewstate.h"

#include "can/canmsg.h"
#include "database/dbcreader.h"
#include "trace/messagelist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>

namespace {

// Follows plotted samples from the frame to the screen and the CSV file. TPlotSampleStore decodes
// frames through a TDatabaseSet into a TPlotSeries per signal, decimate() reduces a series to the
// columns of a time range, writePlotCsv() writes the samples out, and TPlotViewState keeps the
// range in view. A signal has to be added before Feed() or Update() can store it; Fill() catches
// up from the message list. The larger tests work out the expected result separately, in
// naiveColumns() or from the raw bytes. Times are in microseconds and NaN marks a gap.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The brute-force answer: every sample's column by its time.
std::vector<TPlotColumn> naiveColumns(const std::vector<TPlotSample> &samples, double t0, double t1, size_t n)
{
    std::vector<TPlotColumn> out(n);
    const double w = (t1 - t0) / double(n);
    for (const TPlotSample &s : samples) {
        // The view includes t0 but not t1. Values that are not finite are left out, so a column
        // holding nothing else stays invalid.
        if (double(s.timeUs) < t0 || double(s.timeUs) >= t1 || !std::isfinite(s.value))
            continue;
        // The quotient cannot be negative after the check above, but rounding may lift a time just
        // below t1 to n, hence the limit to the last column.
        size_t c = std::min(size_t(std::floor((double(s.timeUs) - t0) / w)), n - 1);
        TPlotColumn &col = out[c];
        // The first sample sets all the values, so the defaults of an empty column never enter the
        // minimum or maximum.
        if (!col.valid) {
            col.valid = true;
            col.min = col.max = col.first = s.value;
        }
        col.min = std::min(col.min, s.value);
        col.max = std::max(col.max, s.value);
        // Right only because the samples come in time order: the last one written is the latest.
        col.last = s.value;
    }
    return out;
}

// Appends in the given order, NaN included, so that gaps reach the series as well.
TPlotSeries seriesOf(const std::vector<TPlotSample> &samples)
{
    TPlotSeries series;
    for (const TPlotSample &s : samples)
        series.Append(s.timeUs, s.value);
    return series;
}

} // namespace

TEST(PlotDecimation, EveryColumnKeepsItsMinimumAndMaximum)
{
    // The names say what each case stresses; the comparison is the same for all of them.
    struct Case {
        const char *name;
        size_t samples;
        int64_t step;      // microseconds between samples
        double t0, t1;     // the view
        size_t columns;
        int64_t jitter = 0;     // up to this much more between two samples
        size_t gapEvery = 0;    // a NaN every so many samples
    };
    const Case cases[] = {
        {"fewer samples than columns", 50, 1000, 0, 50000, 800},
        {"many samples per column", 200000, 100, 0, 2e7, 640},
        {"thousands of samples per column", 1000000, 10, 0, 1e7, 150},
        {"view inside the data", 100000, 250, 3.3e6, 1.7e7, 333},
        {"view wider than the data", 5000, 1000, -2e6, 9e6, 500},
        {"one column", 9000, 10, 0, 1e5, 1},
        {"irregular times with gaps", 300000, 1, 1.1e6, 2.9e7, 777, 200, 997},
        {"deep zoom with gaps", 100000, 100, 2.5e6, 2.5123e6, 640, 50, 7},
    };
    // A fixed seed gives the same data on every run, so a failing column can be looked at again.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 10.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TPlotSample> samples;
        int64_t time = 0;
        for (size_t i = 0; i < c.samples; ++i) {
            // Gaps start half a period in: with gapEvery 7 they are samples 3, 10, 17 and so on,
            // and the first sample is never one.
            const bool gap = c.gapEvery != 0 && i % c.gapEvery == c.gapEvery / 2;
            samples.push_back({time, gap ? NaN : noise(random)});
            // A jitter of 200 adds 0 to 199 us. The step is at least 1, so the times strictly
            // increase and need no sorting.
            time += c.step + (c.jitter ? int64_t(random() % uint64_t(c.jitter)) : 0);
        }
        const TPlotSeries series = seriesOf(samples);
        std::vector<TPlotColumn> got(c.columns);
        decimate(series, c.t0, c.t1, got);
        const std::vector<TPlotColumn> want = naiveColumns(samples, c.t0, c.t1, c.columns);
        for (size_t i = 0; i < c.columns; ++i) {
            ASSERT_EQ(got[i].valid, want[i].valid) << "column " << i;
            // The values of an empty column mean nothing and are not compared.
            if (!want[i].valid)
                continue;
            // Compared exactly: the decimation has to return stored values, without averaging or
            // rounding.
            EXPECT_EQ(got[i].min, want[i].min) << "column " << i;
            EXPECT_EQ(got[i].max, want[i].max) << "column " << i;
            EXPECT_EQ(got[i].first, want[i].first) << "column " << i;
            EXPECT_EQ(got[i].last, want[i].last) << "column " << i;
        }
    }
}

TEST(PlotDecimation, AnIsolatedSpikeIsDrawn)
{
    // One sample of 1000 among a million zeros, in a view of 300 columns.
    TPlotSeries series;
    // The spike is at 654321 * 10 = 6543210 us.
    for (int64_t i = 0; i < 1000000; ++i)
        series.Append(i * 10, i == 654321 ? 1000.0 : 0.0);
    std::vector<TPlotColumn> columns(300);
    decimate(series, 0, 1e7, columns);
    int spikes = 0;
    for (const TPlotColumn &c : columns) {
        ASSERT_TRUE(c.valid);
        // Each column covers about 3333 samples, so the one with the spike has zeros too and keeps
        // 0 as its minimum.
        EXPECT_EQ(c.min, 0.0);
        spikes += c.max == 1000.0;
    }
    // A spike counted for two neighbouring columns would be drawn twice.
    EXPECT_EQ(spikes, 1);
    // Columns are 33333.3 us wide, and 6543210 / 33333.3 = 196.3 gives column 196.
    EXPECT_EQ(columns[size_t(6543210.0 / (1e7 / 300))].max, 1000.0);
}

TEST(PlotDecimation, ValuesThatAreNotFiniteAreGaps)
{
    TPlotSeries series;
    // One value per column of 1000 us, with the gaps at 2, 4 and 7.
    const double values[] = {1, 2, NaN, 4, std::numeric_limits<double>::infinity(), 6, 7, -std::numeric_limits<double>::infinity(), 9};
    for (int i = 0; i < 9; ++i)
        series.Append(i * 1000, values[i]);
    std::vector<TPlotColumn> columns(9);
    decimate(series, 0, 9000, columns);
    const bool valid[] = {true, true, false, true, false, true, true, false, true};
    // The break is marked on the next column with a value, not on the empty one: the gap at 2
    // shows at 3, that at 4 at 5, and that at 7 at 8.
    const bool breakBefore[] = {false, false, false, true, false, true, false, false, true};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(columns[size_t(i)].valid, valid[i]);
        EXPECT_EQ(columns[size_t(i)].breakBefore, breakBefore[i]);
    }
    // A gap inside one column is kept: the column is marked, its bar spans the values.
    std::vector<TPlotColumn> one(1);
    decimate(series, 0, 9000, one);
    // The infinities do not enter the range; only the finite values 1 to 9 do.
    EXPECT_EQ(one[0].min, 1.0);
    EXPECT_EQ(one[0].max, 9.0);
    EXPECT_TRUE(one[0].breakAfter);
}

TEST(PlotDecimation, EdgesAreTheSamplesJustOutsideTheView)
{
    TPlotSeries series;
    for (int i = 0; i < 10000; ++i)
        series.Append(i * 100, i);
    std::vector<TPlotColumn> columns(10);
    // Samples lie at every 100 us, so the view holds 5100 to 5900 and its nearest neighbours are
    // 5000 and 6000.
    const TPlotEdges edges = decimate(series, 5050, 5950, columns);
    ASSERT_TRUE(edges.hasBefore);
    EXPECT_EQ(edges.before.timeUs, 5000);
    ASSERT_TRUE(edges.hasAfter);
    EXPECT_EQ(edges.after.timeUs, 6000);
    // Nothing in view: the neighbours still let a line cross it.
    const TPlotEdges between = decimate(series, 5001, 5099, columns);
    // The array still held the previous result, where the sample at 5100 made column 0 valid, so
    // this also checks that decimate() clears old columns.
    EXPECT_FALSE(columns[0].valid);
    EXPECT_TRUE(between.hasBefore && between.hasAfter);
}

TEST(PlotSeries, TimeGoingBackwardsIsCountedAndSorted)
{
    TPlotSeries series;
    // Two times go back: 15 after 20, and 5 after 30. 30 itself is in order, being later than
    // everything before it.
    const int64_t times[] = {0, 10, 20, 15, 30, 5, 40};
    for (int64_t t : times)
        series.Append(t, double(t));
    EXPECT_EQ(series.OutOfOrder(), 2u);
    EXPECT_EQ(series.Sort(), 2u);
    EXPECT_TRUE(series.Sorted());
    std::vector<int64_t> after;
    series.ForEach([&](int64_t t, double v) {
        after.push_back(t);
        // Each value equals its time, so a mismatch would mean that sorting moved times without
        // their values.
        EXPECT_EQ(double(t), v);
    });
    EXPECT_EQ(after, (std::vector<int64_t>{0, 5, 10, 15, 20, 30, 40}));
}

TEST(PlotSeries, LongPausesAndLookupsByTime)
{
    // Times that do not fit a chunk's 32-bit offsets start new chunks.
    TPlotSeries series;
    // One hour is 3.6e9 us and still fits 32 bits unsigned; the two hours used below, 7.2e9 us, do
    // not.
    const int64_t hour = 3600LL * 1000000;
    series.Append(0, 1);
    series.Append(2 * hour, 2);
    series.Append(2 * hour + 1, 3);
    series.Append(5 * hour, 4);
    EXPECT_EQ(series.Count(), 4u);
    TPlotSample s;
    // Before the first sample there is no value to give.
    EXPECT_FALSE(series.At(-1, s));
    // At() finds the latest sample at or before the time: at one hour that is still the one from
    // 0, even though the next lies in another chunk.
    ASSERT_TRUE(series.At(hour, s));
    EXPECT_EQ(s.value, 1.0);
    ASSERT_TRUE(series.At(2 * hour + 5, s));
    EXPECT_EQ(s.value, 3.0);
    ASSERT_TRUE(series.At(6 * hour, s));
    EXPECT_EQ(s.value, 4.0);
    std::vector<TPlotColumn> columns(6);
    // Six columns of one hour each: the samples fall into columns 0, 2 (two of them) and 5, and
    // the rest stay empty.
    decimate(series, 0, 6.0 * double(hour), columns);
    EXPECT_EQ(columns[0].first, 1.0);
    EXPECT_EQ(columns[2].min, 2.0);
    EXPECT_EQ(columns[2].max, 3.0);
    EXPECT_EQ(columns[5].last, 4.0);
    EXPECT_FALSE(columns[4].valid);
}

TEST(PlotSeries, AtMostSixteenBytesASample)
{
    TPlotSeries series;
    for (int64_t i = 0; i < 1000000; ++i)
        series.Append(i * 1000, double(i));
    // A 64-bit time and a double alone take 16 bytes, so the limit leaves nothing for bookkeeping
    // or spare capacity unless the times are stored more compactly.
    EXPECT_LE(double(series.MemoryBytes()) / double(series.Count()), 16.0);
}

// Message 256 is 0x100 and 512 is 0x200 in the frames below. EngineSpeed takes bytes 0 and 1, low
// byte first, in steps of 0.25; Gear is the low three bits of byte 3. In Body, byte 2 selects
// which signal byte 3 holds.
constexpr std::string_view Dbc = R"(VERSION ""
NS_ :
BS_:
BU_: ECU
BO_ 256 Engine: 8 ECU
 SG_ EngineSpeed : 0|16@1+ (0.25,0) [0|16383.75] "rpm" Vector__XXX
 SG_ Gear : 24|3@1+ (1,0) [0|7] "" Vector__XXX
BO_ 512 Body: 8 ECU
 SG_ Mode M : 16|8@1+ (1,0) [0|255] "" Vector__XXX
 SG_ DoorState m1 : 24|8@1+ (1,0) [0|255] "" Vector__XXX
 SG_ Lamp m2 : 24|8@1+ (1,0) [0|255] "%" Vector__XXX
VAL_ 256 Gear 0 "Park" 1 "Reverse" 2 "Neutral" 3 "Drive" ;
)";

// Gives each test a set with the database above. The tests create their stores as locals, so the
// set outlives them.
class PlotSampleStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDbReadResult r = readDbcText(Dbc, "plots.dbc");
        // A failed assertion in SetUp() keeps the test body from running without a database.
        ASSERT_TRUE(r.database);
        set.add(r.database);
    }
    static TCanMsg frame(uint32_t id, int64_t time, std::initializer_list<uint8_t> bytes) { return plotFrame(id, time, bytes); }
    TDatabaseSet set;
};

TEST_F(PlotSampleStoreTest, StoresOnlyThePlottedSignalsAsTheyAreDecoded)
{
    TPlotSampleStore store(set);
    const int speed = store.Add({"Engine", "EngineSpeed"});
    // Bytes 40 1F are 0x1F40 = 8000, so the stored value is 2000. The third frame has 0x3E80 =
    // 16000, which gives 4000.
    store.Feed(frame(0x100, 1000, {0x40, 0x1F, 0, 2, 0, 0, 0, 0}));   // 8000 * 0.25
    store.Feed(frame(0x200, 1500, {0, 0, 0, 0, 0, 0, 0, 0}));         // another message
    store.Feed(frame(0x100, 2000, {0x80, 0x3E, 0, 2, 0, 0, 0, 0}));
    const TPlotSeries &series = store.At(speed).series;
    ASSERT_EQ(series.Count(), 2u);
    TPlotSample s;
    ASSERT_TRUE(series.At(1000, s));
    EXPECT_EQ(s.value, 2000.0);
    EXPECT_EQ(series.LastValue(), 4000.0);
    EXPECT_EQ(store.SampleCount(), 2u);   // the message's other signals are not kept
}

TEST_F(PlotSampleStoreTest, AMultiplexedSignalHasGapsWhereItIsAbsent)
{
    TPlotSampleStore store(set);
    const int door = store.Add({"Body", "DoorState"});
    // Mode (byte 2) selects DoorState (1) or Lamp (2) in byte 3.
    const uint8_t modes[] = {1, 1, 2, 2, 2, 1};
    for (int i = 0; i < 6; ++i)
        store.Feed(frame(0x200, i * 1000, {0, 0, modes[i], uint8_t(i), 0, 0, 0, 0}));
    std::vector<double> values;
    store.At(door).series.ForEach([&](int64_t, double v) { values.push_back(v); });
    ASSERT_EQ(values.size(), 4u);   // 0, 1, one gap for the three absent frames, 5
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[1], 1.0);
    EXPECT_TRUE(std::isnan(values[2]));
    EXPECT_EQ(values[3], 5.0);
}

TEST_F(PlotSampleStoreTest, ASignalAddedAfterwardsIsFilledFromTheList)
{
    TMessageList list;
    for (int i = 0; i < 20000; ++i) {
        list.Add(frame(0x100, i * 100, {uint8_t(i), uint8_t(i >> 8), 0, 0, 0, 0, 0, 0}), 1);
        // The database has no message 0x300. These frames lie between the others, so positions in
        // the list differ from positions in the series.
        list.Add(frame(0x300, i * 100 + 50, {1, 2, 3}), 1);
    }
    TPlotSampleStore store(set);
    const int gear = store.Add({"Engine", "Gear"});
    // Reads the whole list while only Gear is plotted, so EngineSpeed starts out with all of it
    // missed.
    store.Update(list);
    const int speed = store.Add({"Engine", "EngineSpeed"});
    // Fills just the new signal; Gear has its samples already and must not get them twice.
    store.Fill(speed, list);
    const TPlotSeries &series = store.At(speed).series;
    ASSERT_EQ(series.Count(), 20000u);
    TPlotSample s;
    // The raw value is the frame's number, so the frame at 12345 * 100 us holds 12345 * 0.25.
    ASSERT_TRUE(series.At(12345 * 100, s));
    EXPECT_EQ(s.value, 12345 * 0.25);
    // Frames that come afterwards reach both signals once.
    list.Add(frame(0x100, 3000000, {0, 0, 0, 3, 0, 0, 0, 0}), 1);
    store.Update(list);
    // One more than before: Update() went on after the frames Fill() had covered instead of
    // reading them again.
    EXPECT_EQ(series.Count(), 20001u);
    EXPECT_EQ(store.At(gear).series.Count(), 20001u);
    // An emptied list starts the samples over.
    list.Clear();
    list.Add(frame(0x100, 10, {0, 0, 0, 1, 0, 0, 0, 0}), 1);
    store.Update(list);
    // 40001 frames had been read before the list was cleared, yet only the new one remains in
    // either series.
    EXPECT_EQ(series.Count(), 1u);
    EXPECT_EQ(store.At(gear).series.LastValue(), 1.0);

}

TEST_F(PlotSampleStoreTest, UnknownSignalsStayAsMissing)
{
    TPlotSampleStore store(set);
    // An unknown signal in a known message and an unknown message both keep their entry and name,
    // with a null match and no samples.
    const int ghost = store.Add({"Engine", "NoSuchSignal"});
    const int nobody = store.Add({"NoMessage", "X"});
    store.Feed(frame(0x100, 0, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(store.At(ghost).match, nullptr);
    EXPECT_EQ(store.At(nobody).match, nullptr);
    EXPECT_EQ(store.At(ghost).key.text(), "Engine.NoSuchSignal");
    EXPECT_EQ(store.SampleCount(), 0u);
    // The same name twice shares one series; the last user frees it.
    const int again = store.Add({"Engine", "NoSuchSignal"});
    // Adding the same name returns the same index and counts one more user, so it takes two calls
    // of Release() to remove the entry.
    EXPECT_EQ(again, ghost);
    store.Release(ghost);
    EXPECT_EQ(store.Find({"Engine", "NoSuchSignal"}), ghost);
    store.Release(ghost);
    // Once the last user is gone, the name is no longer found.
    EXPECT_EQ(store.Find({"Engine", "NoSuchSignal"}), -1);
}

TEST(PlotSignalKey, ParsesMessageDotSignal)
{
    TPlotSignalKey key;
    ASSERT_TRUE(TPlotSignalKey::parse("Engine.EngineSpeed", key));
    EXPECT_EQ(key.message, "Engine");
    EXPECT_EQ(key.signal, "EngineSpeed");
    // A key needs a dot with text on both sides of it.
    EXPECT_FALSE(TPlotSignalKey::parse("Engine", key));
    EXPECT_FALSE(TPlotSignalKey::parse(".X", key));
    EXPECT_FALSE(TPlotSignalKey::parse("X.", key));
}

TEST_F(PlotSampleStoreTest, CsvHoldsTheVisibleSamplesInTimeOrder)
{
    TPlotSampleStore store(set);
    TPlotLayout layout;
    // The index returned by Add() ties the trace to its samples in the store. Ghost, in the second
    // pane, is not in the database and so gives no rows.
    layout.panes.push_back({{{{"Engine", "EngineSpeed"}, 0, store.Add({"Engine", "EngineSpeed"})}}});
    layout.panes.push_back({{{{"Body", "DoorState"}, 0, store.Add({"Body", "DoorState"})},
                             {{"Body", "Ghost"}, 0, store.Add({"Body", "Ghost"})}}});
    store.Feed(frame(0x100, 1000000, {0x40, 0x1F, 0, 0, 0, 0, 0, 0}));     // 2000 rpm at 1 s
    store.Feed(frame(0x200, 1000000, {0, 0, 1, 1, 0, 0, 0, 0}));           // door open
    store.Feed(frame(0x200, 1500000, {0, 0, 2, 7, 0, 0, 0, 0}));           // lamp: a gap, no row
    store.Feed(frame(0x100, 2000001, {0x41, 0x1F, 0, 0, 0, 0, 0, 0}));     // 2000.25 rpm
    store.Feed(frame(0x100, 9000000, {0, 0, 0, 0, 0, 0, 0, 0}));           // outside the range
    std::ostringstream out;
    // The range ends at 5 s, which leaves out the frame at 9 s.
    const size_t rows = writePlotCsv(out, layout, store, {0.0, 5e6});
    EXPECT_EQ(rows, 3u);
    // Both signals have a sample at 1 s; EngineSpeed comes first, as its pane and its frame do.
    // 0x1F41 is 8001, which makes 2000.25.
    EXPECT_EQ(out.str(), "time,signal,value\n"
                         "1.000000,Engine.EngineSpeed,2000\n"
                         "1.000000,Body.DoorState,1\n"
                         "2.000001,Engine.EngineSpeed,2000.25\n");
}

// Random frames, the expected rows worked out from their bytes by hand: every
// value the CSV holds reads back as exactly the decoded one, in time order,
// and a signal absent from a frame (another multiplexor value, a short frame) has no row.
TEST_F(PlotSampleStoreTest, CsvRowsAreTheDecodedValuesOfRandomFrames)
{
    TPlotSampleStore store(set);
    TPlotLayout layout;
    const TPlotSignalKey keys[] = {{"Engine", "EngineSpeed"}, {"Engine", "Gear"}, {"Body", "DoorState"}, {"Body", "Lamp"}};
    layout.panes.resize(2);
    // Keys 0 and 1 go into the first pane, 2 and 3 into the second.
    for (size_t k = 0; k < 4; ++k)
        layout.panes[k / 2].traces.push_back({keys[k], 0, store.Add(keys[k])});
    std::mt19937 random(11);
    std::ostringstream want;
    want << "time,signal,value\n";
    size_t wantRows = 0;
    // Adds an expected row. The time is split with integers, so no digit is lost to rounding:
    // 2000001 us becomes "2.000001".
    auto row = [&](int64_t timeUs, const TPlotSignalKey &key, double value) {
        char time[32];
        std::snprintf(time, sizeof time, "%lld.%06lld", static_cast<long long>(timeUs / 1000000),
                      static_cast<long long>(timeUs % 1000000));
        want << time << ',' << key.text() << ',' << value << '\n';
        ++wantRows;
    };
    // 17 significant digits are enough for a double to read back as the same value.
    want.precision(17);
    int64_t time = 0;
    for (int i = 0; i < 3000; ++i) {
        // At least 1 us passes between frames, so rows of different frames have a definite order.
        time += 1 + int64_t(random() % 5000);
        uint8_t b[8];
        for (uint8_t &byte : b)
            byte = uint8_t(random());
        if (random() % 2) {
            const bool shortFrame = random() % 8 == 0;   // two bytes: no gear
            store.Feed(shortFrame ? frame(0x100, time, {b[0], b[1]}) : frame(0x100, time, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]}));
            // Two bytes are enough for EngineSpeed, so short frames have this row too. The speed
            // goes before the gear, in the order of the traces.
            row(time, keys[0], double(b[0] | b[1] << 8) * 0.25);
            if (!shortFrame)
                row(time, keys[1], double(b[3] & 7));
        } else {
            // Limited to 0 to 3 so that each case turns up often; a full random byte would rarely
            // be 1 or 2.
            b[2] = uint8_t(random() % 4);   // the multiplexor: 1 door state, 2 lamp, else neither
            store.Feed(frame(0x200, time, {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]}));
            if (b[2] == 1 || b[2] == 2)
                row(time, keys[b[2] == 1 ? 2 : 3], double(b[3]));
        }
    }
    std::ostringstream got;
    // The end lies 1 us past the last frame, so that frame counts whether or not the end belongs
    // to the range.
    EXPECT_EQ(writePlotCsv(got, layout, store, {0.0, double(time) + 1.0}), wantRows);
    // Compared line by line, values as numbers: the CSV writes the shortest exact form.
    std::istringstream gotLines(got.str()), wantLines(want.str());
    std::string g, w;
    for (size_t line = 0; std::getline(wantLines, w); ++line) {
        ASSERT_TRUE(std::getline(gotLines, g)) << "line " << line;
        // The value follows the last comma; time and name before it have to match as text.
        const size_t gc = g.rfind(','), wc = w.rfind(',');
        ASSERT_EQ(g.substr(0, gc), w.substr(0, wc)) << "line " << line;
        if (line > 0)
            ASSERT_EQ(std::stod(g.substr(gc + 1)), std::stod(w.substr(wc + 1))) << "line " << line;
    }
    EXPECT_FALSE(std::getline(gotLines, g)) << "rows beyond the decoded ones";
}

TEST(PlotViewState, ZoomPanUndoAndLiveFollowing)
{
    TPlotViewState view;
    view.SetLive(false, {0, 100e6});
    view.ZoomAround(50e6, 0.5);
    // Half of 100 s, centred on 50 s.
    EXPECT_EQ(view.Range(), (TPlotTimeRange{25e6, 75e6}));
    view.ZoomAround(25e6, 0.5);   // around the left edge: it stays put
    EXPECT_EQ(view.Range(), (TPlotTimeRange{25e6, 50e6}));
    view.PanBy(-5e6);
    EXPECT_EQ(view.Range(), (TPlotTimeRange{20e6, 45e6}));
    view.ZoomTo({30e6, 31e6});
    // Undoing the zoom returns to the range as it was after the pan, not to the one before it.
    view.UndoZoom();
    EXPECT_EQ(view.Range(), (TPlotTimeRange{20e6, 45e6}));
    view.UndoZoom();
    view.UndoZoom();
    view.UndoZoom();
    // Undoing often enough ends at the range given to SetLive(), with nothing left to undo.
    EXPECT_EQ(view.Range(), (TPlotTimeRange{0, 100e6}));
    EXPECT_FALSE(view.CanUndoZoom());

    // Live: the newest span; a zoom pauses the following, a stop shows everything.
    view.SetLive(true, {});
    view.Follow(3e6, 10.0);
    EXPECT_EQ(view.Range(), (TPlotTimeRange{0, 10e6})) << "the first seconds fill the span from 0";
    view.Follow(25e6, 10.0);
    // The span of 10 s now ends at the newest time: 25 - 10 = 15 s.
    EXPECT_EQ(view.Range(), (TPlotTimeRange{15e6, 25e6}));
    view.ZoomAround(20e6, 0.5);
    EXPECT_TRUE(view.Paused());
    view.Follow(30e6, 10.0);
    // Half of 15 to 25 s around 20 s. The call of Follow() with 30 s has not moved it, because the
    // zoom paused the following.
    EXPECT_EQ(view.Range(), (TPlotTimeRange{17.5e6, 22.5e6}));
    view.SetLive(false, {0, 30e6});
    EXPECT_EQ(view.Range(), (TPlotTimeRange{0, 30e6}));
    EXPECT_FALSE(view.Following());
}

TEST(PlotSampleStoreFd, CanFdPayloadsAreDecodedFromTheListAndErrorFramesAreNot)
{
    // Far starts at bit 160, which is byte 20 and beyond the 8 bytes of a classic frame. Message
    // 288 is 0x120.
    constexpr std::string_view fdDbc = R"(VERSION ""
NS_ :
BS_:
BU_: ECU
BO_ 288 Wide: 64 ECU
 SG_ Far : 160|8@1+ (1,0) [0|255] "" Vector__XXX
)";
    TDbReadResult r = readDbcText(fdDbc, "fd.dbc");
    ASSERT_TRUE(r.database);
    TDatabaseSet set;
    set.add(r.database);
    TCanFdMsg fd;
    fd.msg.id = 0x120;
    fd.msg.fd = true;
    fd.msg.dlc = 15;   // 64 bytes
    fd.msg.timestamp = 1000;
    fd.data[20] = 42;
    TCanMsg error;
    // Has the identifier of Wide, so only the error flag keeps it from being decoded as that
    // message.
    error.id = 0x120;
    error.error = true;
    error.dlc = 8;
    error.timestamp = 2000;
    TMessageList list;
    list.Add(fd, 1);
    list.Add(error, 1);

    TPlotSampleStore store(set);
    const int far = store.Add({"Wide", "Far"});
    store.Update(list);
    ASSERT_EQ(store.At(far).series.Count(), 1u);
    EXPECT_EQ(store.At(far).series.LastValue(), 42.0);
    // Filling again replaces the samples: the count stays at 1 instead of going to 2.
    store.Fill(far, list);
    ASSERT_EQ(store.At(far).series.Count(), 1u);
    EXPECT_EQ(store.At(far).series.LastValue(), 42.0);
    // The payload is passed separately, with its length, because Far lies in the data of the
    // TCanFdMsg.
    store.Feed(fd.msg, fd.data, fd.Length());
    store.Feed(error);
    // Feed() appends even at a time already stored; the error frame adds nothing here either.
    EXPECT_EQ(store.At(far).series.Count(), 2u);
}
