// SPDX-License-Identifier: GPL-3.0-or-later
// The signal layer of the windows: loading the configuration's databases with
// one line per problem file, the trace's cell texts of decoded frames and the
// Signals grid fed from the message list.

#include "signals/databasetracedecoder.h"
#include "signals/signaldatabases.h"
#include "signals/signalwatch.h"
#include "signals/signalwatchmodel.h"

#include <QMimeData>
#include <memory>
#include "trace/messagelist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// TEST_DATA_DIR has to be a string literal macro, since it is joined to "/" at compile time; a
// plain path variable would not build here.
QString fixture(const char *name)
{
    return QStringLiteral(TEST_DATA_DIR "/") + QString::fromLatin1(name);
}

// Takes the frame's length from the number of bytes given, so a test makes a short frame just by
// listing fewer. The copy has no bound of its own: the list must fit msg.data. The remote and
// error flags are left as TCanMsg sets them.
TCanMsg frame(uint32_t id, bool ext, std::initializer_list<uint8_t> bytes)
{
    TCanMsg msg;
    msg.id = id;
    msg.ext = ext;
    msg.dlc = uint8_t(bytes.size());
    int i = 0;
    for (uint8_t b : bytes)
        msg.data[i++] = b;
    return msg;
}

std::string str(const QString &text)
{
    return text.toStdString();
}

// Collects the lines a load reports. The callback from report() holds a pointer to this object, so
// the object must stay in place and outlive each load that uses the callback.
struct Lines {
    QStringList lines;
    TSignalDatabases::Report report() { return [this](const QString &line) { lines.append(line); }; }
};

} // namespace

TEST(SignalDatabases, AMissingOrBrokenFileGivesOneLineWithItsPathAndTheOthersLoad)
{
    QTemporaryDir dir;
    const QString notDbc = dir.filePath(QStringLiteral("notes.dbc"));
    QFile file(notDbc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no database\n");
    // Closing writes the buffered text to disk; Load opens the file by its path and would
    // otherwise find it empty.
    file.close();
    const QString gone = dir.filePath(QStringLiteral("gone.dbc"));

    TSignalDatabases databases;
    int reloads = 0;
    // Counts the signal per Load call, not per file: four paths go in below and one reload is
    // expected, so listeners refresh once, with the whole set in place.
    QObject::connect(&databases, &TSignalDatabases::reloaded, [&reloads] { ++reloads; });
    Lines out;
    databases.Load({fixture("vehicle.dbc"), gone, fixture("clash.dbc"), notDbc}, out.report());
    EXPECT_EQ(reloads, 1);
    // Three lines for four files: vehicle.dbc loads without a problem and says nothing. The lines
    // follow the order of the paths, which is why the checks below can go by index.
    ASSERT_EQ(out.lines.size(), 3) << str(out.lines.join(QLatin1Char('\n')));
    EXPECT_EQ(str(out.lines[0]), str(QStringLiteral("[ERROR] Signal database \"%1\" not loaded: the file does not exist.")
                                          .arg(QDir::toNativeSeparators(gone))));
    // The clash with vehicle.dbc's 0x100 and the broken statement are both counted; the first is named.
    EXPECT_TRUE(out.lines[1].startsWith(QStringLiteral("[WARNING] Signal database \"") +
                                        QDir::toNativeSeparators(fixture("clash.dbc")) + QStringLiteral("\": ")))
        << str(out.lines[1]);
    EXPECT_TRUE(out.lines[1].contains(QStringLiteral("problems, the first: "))) << str(out.lines[1]);
    EXPECT_TRUE(out.lines[2].contains(QDir::toNativeSeparators(notDbc))) << str(out.lines[2]);

    // The first file loaded wins the clash; the rest of the broken file is there.
    const TDbFrameMatch *engine = databases.Set().find(0x100, false);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->message->name, "Engine");
    EXPECT_NE(databases.Set().find(0x301, false), nullptr);
    EXPECT_TRUE(databases.Status(fixture("vehicle.dbc")).loaded);
    EXPECT_EQ(databases.Status(fixture("vehicle.dbc")).problems, 0);
    EXPECT_FALSE(databases.Status(gone).loaded);
    EXPECT_GE(databases.Status(fixture("clash.dbc")).problems, 2);
}

TEST(SignalDatabases, AStartLoadsAgainOnlyWhenTheListOrAFileChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.dbc"));
    // Works on a copy, because the test deletes the file later and the fixture is shared with the
    // other tests.
    ASSERT_TRUE(QFile::copy(fixture("vehicle.dbc"), path));
    TSignalDatabases databases;
    Lines out;
    // The first call loads because the list differs from the empty one the object starts with. The
    // second finds the same list and an unchanged file, and returns false without a line.
    EXPECT_TRUE(databases.LoadIfChanged({path}, out.report()));
    EXPECT_FALSE(databases.LoadIfChanged({path}, out.report()));
    EXPECT_TRUE(out.lines.isEmpty());

    // Removed while measuring: the loaded set stays until the next start, which reports it.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_NE(databases.Set().find(0x100, false), nullptr);
    EXPECT_TRUE(databases.LoadIfChanged({path}, out.report()));
    EXPECT_EQ(databases.Set().find(0x100, false), nullptr);
    ASSERT_EQ(out.lines.size(), 1);
    // Still missing at the next start: said again, not read again.
    EXPECT_FALSE(databases.LoadIfChanged({path}, out.report()));
    EXPECT_EQ(out.lines.size(), 2);
    // An empty list is a change like any other: it returns true and unloads what was there, so no
    // old database stays behind when the configuration names none.
    EXPECT_TRUE(databases.LoadIfChanged({}, out.report()));
    EXPECT_TRUE(databases.IsEmpty());
}

TEST(DatabaseTraceDecoder, CellTextsOfDecodedFrames)
{
    TSignalDatabases databases;
    databases.Load({fixture("vehicle.dbc")}, {});
    const TDatabaseTraceDecoder decoder(databases);
    using Cells = std::vector<std::array<const char *, 4>>;
    // Each case gives the frame, its message name and, per signal, name, value with unit, raw
    // value and label. In the first, the Intel bytes 40 26 are read low byte first as 0x2640 =
    // 9792, shown as 2448 rpm, a quarter of it. 0xF6 is -10 as a signed byte and shows as -50
    // degC, so 40 is taken off. The Motorola bytes 12 34 are read high byte first: 0x1234 = 4660,
    // shown as 46.6 km/h.
    const struct {
        const char *name;
        TCanMsg msg;
        const char *message;
        Cells cells;
    } cases[] = {
        {"Intel, signed, value description", frame(0x100, false, {0x40, 0x26, 0xF6, 0x03, 0, 0, 0, 0}), "Engine",
         {{"EngineSpeed", "2448 rpm", "0x2640", ""}, {"CoolantTemp", "-50 degC", "0xF6", ""}, {"Gear", "3", "0x3", "Drive"}}},
        {"a frame shorter than the message holds only its first signal", frame(0x100, false, {0x40, 0x26}), "Engine",
         {{"EngineSpeed", "2448 rpm", "0x2640", ""}}},
        {"Motorola with multiplexor 1", frame(0x200, false, {0x12, 0x34, 0x01, 0x01}), "Body",
         {{"Speed", "46.6 km/h", "0x1234", ""}, {"Mode", "1", "0x1", ""}, {"DoorState", "1", "0x1", "Open"}}},
        {"multiplexor 2 selects the other signal", frame(0x200, false, {0x00, 0x00, 0x02, 0x50}), "Body",
         {{"Speed", "0 km/h", "0x0", ""}, {"Mode", "2", "0x2", ""}, {"Lamp", "80 %", "0x50", ""}}},
        {"an extended id", frame(0x18FEF1FE, true, {0x64}), "Pgn", {{"Level", "50 %", "0x64", ""}}},
        {"an unknown id", frame(0x7FF, false, {1, 2}), "", {}},
        {"the same id, extended", frame(0x100, true, {1, 2}), "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str(decoder.MessageName(c.msg)), c.message);
        // An assertion, not an expectation: the loop below indexes by the expected count, so a
        // wrong count has to end the test first.
        ASSERT_EQ(decoder.SignalCount(c.msg), int(c.cells.size()));
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const TTraceDecoder::SignalCells cells = decoder.Signal(c.msg, int(i));
            EXPECT_EQ(str(cells.name), c.cells[i][0]);
            EXPECT_EQ(str(cells.value), c.cells[i][1]);
            EXPECT_EQ(str(cells.raw), c.cells[i][2]);
            EXPECT_EQ(str(cells.label), c.cells[i][3]);
        }
        // An index one past the last signal must give empty cells. For the frames with unknown ids
        // this asks for signal 0 of none.
        EXPECT_TRUE(decoder.Signal(c.msg, int(c.cells.size())).name.isEmpty());
    }
}

// Googletest builds a new object for each test, so no rows, frames or filter carry over. The watch
// refers to the three members above it; it is declared last so that it is built after them and
// destroyed before them.
struct SignalWatchTest : ::testing::Test {
    TSignalDatabases databases;
    TMessageList list;
    TSignalWatchModel model;
    TSignalWatch watch{list, databases, model};

    void SetUp() override { databases.Load({fixture("vehicle.dbc")}, {}); }
    void add(const TCanMsg &msg) { list.Add(msg, dirReceived); }
    // Searches the rows as the model shows them now, so the result holds only until the next sort,
    // filter or update. A signal that is absent or filtered out gives -1.
    int rowOf(const char *signal) const
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.CellText(row, TSignalWatchModel::ColSignal) == QLatin1String(signal))
                return row;
        }
        return -1;
    }
    // The cell texts of one signal in column order. With no such row the loop does not run and the
    // result is empty, so a comparison with a full row fails instead of reading row -1.
    std::vector<std::string> row(const char *signal) const
    {
        std::vector<std::string> cells;
        const int r = rowOf(signal);
        for (int column = 0; r >= 0 && column < TSignalWatchModel::ColumnCount; ++column)
            cells.push_back(str(model.CellText(r, column)));
        return cells;
    }
};

TEST_F(SignalWatchTest, EverySignalSeenWithItsLatestValueRangeAndCount)
{
    add(frame(0x100, false, {0x40, 0x26, 0x5A, 0x01, 0, 0, 0, 0}));
    add(frame(0x7FF, false, {1}));
    add(frame(0x200, false, {0x12, 0x34, 0x01, 0x00}));
    watch.Update();
    add(frame(0x100, false, {0x00, 0x10, 0xF6, 0x03, 0, 0, 0, 0}));
    add(frame(0x200, false, {0x00, 0x64, 0x02, 0x05}));
    // The second update reads only the frames added since the first. Were it to start over, the
    // engine signals would count 3 instead of 2.
    watch.Update();

    EXPECT_EQ(model.rowCount(), 7); // three engine signals, Speed, Mode, DoorState, Lamp
    using Row = std::vector<std::string>;
    // The last three columns are minimum, maximum and count. The raw values 0x2640 and 0x1000 give
    // 2448 and then 1024, so the latest value is also the minimum.
    EXPECT_EQ(row("EngineSpeed"), (Row{"Engine", "EngineSpeed", "1024", "rpm", "0x1000", "", "1024", "2448", "2"}));
    EXPECT_EQ(row("CoolantTemp"), (Row{"Engine", "CoolantTemp", "-50", "degC", "0xF6", "", "-50", "50", "2"}));
    EXPECT_EQ(row("Gear"), (Row{"Engine", "Gear", "3", "", "0x3", "Drive", "1", "3", "2"}));
    // The second Body frame has multiplexor 2 and carries Lamp instead. DoorState keeps its row
    // with the last value seen, and its count stays at 1.
    EXPECT_EQ(row("DoorState"), (Row{"Body", "DoorState", "0", "", "0x0", "Closed", "0", "0", "1"}));
    EXPECT_EQ(row("Lamp"), (Row{"Body", "Lamp", "5", "%", "0x5", "", "5", "5", "1"}));
    EXPECT_EQ(row("Speed")[TSignalWatchModel::ColCount], "2");
}

TEST_F(SignalWatchTest, TheFilterMatchesMessageAndSignalNamesInAnyCase)
{
    add(frame(0x100, false, {0x40, 0x26, 0x5A, 0x01, 0, 0, 0, 0}));
    add(frame(0x200, false, {0x12, 0x34, 0x01, 0x00}));
    watch.Update();
    model.SetFilterText(QStringLiteral("body"));
    // The filter text is in no signal name here; the three rows match through their message, Body.
    EXPECT_EQ(model.rowCount(), 3);
    model.SetFilterText(QStringLiteral("SPEED"));
    EXPECT_EQ(model.rowCount(), 2); // EngineSpeed, Speed
    // Rows that arrive while filtered are shown only when they match.
    add(frame(0x18FEF1FE, true, {0x10}));
    watch.Update();
    EXPECT_EQ(model.rowCount(), 2);
    model.SetFilterText(QString());
    // The Level row that came in while hidden was kept: three Engine, three Body and one Pgn
    // signal make 7.
    EXPECT_EQ(model.rowCount(), 7);
}

TEST_F(SignalWatchTest, RowsDragOutAsMessageDotSignalLines)
{
    add(frame(0x100, false, {0x40, 0x26, 0x5A, 0x01, 0, 0, 0, 0}));
    watch.Update();
    const int speed = rowOf("EngineSpeed");
    const int gear = rowOf("Gear");
    ASSERT_GE(speed, 0);
    ASSERT_GE(gear, 0);
    EXPECT_TRUE(model.flags(model.index(speed, 0)) & Qt::ItemIsDragEnabled);
    // Every cell of a selected row is in the list; each row gives one line, in row order.
    const QModelIndexList cells = {model.index(gear, 2), model.index(speed, 0), model.index(gear, 0), model.index(speed, 4)};
    // mimeData returns a new object that belongs to the caller.
    std::unique_ptr<QMimeData> mime(model.mimeData(cells));
    // The model is not sorted here, so the expected order is taken from the rows found above. The
    // cells were passed out of order and twice per row to show that neither matters.
    const QStringList expected = speed < gear ? QStringList{"Engine.EngineSpeed", "Engine.Gear"} : QStringList{"Engine.Gear", "Engine.EngineSpeed"};
    EXPECT_EQ(mime->text(), expected.join('\n'));
}

TEST_F(SignalWatchTest, SortingByAValueColumnFollowsTheValuesOnEveryUpdate)
{
    add(frame(0x100, false, {0x40, 0x26, 0x5A, 0x01, 0, 0, 0, 0}));
    add(frame(0x200, false, {0x12, 0x34, 0x01, 0x00}));
    watch.Update();
    model.sort(TSignalWatchModel::ColValue, Qt::DescendingOrder);
    // The order is by number: compared as text, "50" of CoolantTemp would come before "2448".
    EXPECT_EQ(str(model.CellText(0, TSignalWatchModel::ColSignal)), "EngineSpeed"); // 2448
    add(frame(0x200, false, {0xFF, 0xFF, 0x01, 0x00})); // Speed 655.35, EngineSpeed still 2448
    add(frame(0x100, false, {0x10, 0x00, 0x5A, 0x01, 0, 0, 0, 0})); // EngineSpeed 4
    // There is no new call of sort: the update itself has to move Speed above EngineSpeed, whose
    // value fell from 2448 to 4.
    watch.Update();
    EXPECT_EQ(str(model.CellText(0, TSignalWatchModel::ColSignal)), "Speed");
    model.sort(TSignalWatchModel::ColSignal, Qt::AscendingOrder);
    EXPECT_EQ(str(model.CellText(0, TSignalWatchModel::ColSignal)), "CoolantTemp");
}

TEST_F(SignalWatchTest, AnEmptiedListOrReloadStartsOverAndClearGoesOnFromHere)
{
    add(frame(0x100, false, {0x40, 0x26, 0x5A, 0x01, 0, 0, 0, 0}));
    watch.Update();
    watch.ClearFromHere();
    EXPECT_EQ(model.rowCount(), 0);
    watch.Update();
    EXPECT_EQ(model.rowCount(), 0); // the cleared frames are not brought back
    list.Clear();
    watch.Update(); // the list was emptied: read from its start
    add(frame(0x200, false, {0x12, 0x34, 0x01, 0x00}));
    watch.Update();
    EXPECT_EQ(model.rowCount(), 3);
    // The list still holds the Body frame. After the restart it is read again from the start, but
    // no database decodes it any more, so the grid stays empty.
    databases.Load({}, {});
    watch.Restart();
    watch.Update();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(SignalWatchTest, AFullGridCountsTheValuesItLeavesOut)
{
    model.SetCapacity(2);
    add(frame(0x100, false, {0x40, 0x26, 0x5A, 0x01, 0, 0, 0, 0})); // three signals
    add(frame(0x100, false, {0x40, 0x26, 0x5A, 0x01, 0, 0, 0, 0}));
    watch.Update();
    // The two frames bring six values. The first two signals take the two rows and go on counting
    // when the grid is full; only the third signal, which found no row, is dropped each time.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.DroppedSamples(), 2u); // Gear, twice
    EXPECT_EQ(row("EngineSpeed")[TSignalWatchModel::ColCount], "2");
}

TEST_F(SignalWatchTest, RemoteAndErrorFramesHoldNoSignals)
{
    // Both frames carry an id and bytes that would decode to EngineSpeed, so only the flags can
    // keep them out of the grid.
    TCanMsg remote = frame(0x100, false, {0x40, 0x26});
    remote.remote = true;
    TCanMsg error = frame(0x100, false, {0x40, 0x26});
    error.error = true;
    add(remote);
    add(error);
    watch.Update();
    EXPECT_EQ(model.rowCount(), 0);
    const TDatabaseTraceDecoder decoder(databases);
    // A remote frame asks for a message by its id and carries no data, so it keeps the name but
    // has no signals. For an error frame the id names no message either.
    EXPECT_EQ(str(decoder.MessageName(remote)), "Engine");
    EXPECT_EQ(decoder.SignalCount(remote), 0);
    EXPECT_FALSE(decoder.MayHaveSignals(remote));
    EXPECT_TRUE(decoder.MessageName(error).isEmpty());
    EXPECT_FALSE(decoder.MayHaveSignals(error));
}
