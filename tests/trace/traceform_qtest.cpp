// SPDX-License-Identifier: GPL-3.0-or-later
// The trace window and its rows: cell texts, the two display modes with the
// cursor, the stable sort, the search walk, Copy and the enabling of the Trace
// actions.

#include "generator/generator.h"
#include "trace/findmsgunit.h"
#include "trace/messagelist.h"
#include "trace/tracemodel.h"
#include "trace/traceunit.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

TCanMsg frame(uint32_t id, bool ext, int64_t timestamp, uint8_t dlc = 0)
{
    TCanMsg msg;
    msg.id = id;
    msg.ext = ext;
    msg.timestamp = timestamp;
    msg.dlc = dlc;
    // All eight bytes are filled whatever the length, as 01, 11, 21 up to 71, so a cell that
    // showed bytes beyond the length would be noticed.
    for (int i = 0; i < 8; ++i)
        msg.data[i] = uint8_t(0x10 * i + 1);
    return msg;
}

// Frames of `keys` standard identifiers in turn, one millisecond apart.
void addFrames(TMessageList &list, int count, int keys = 10, int64_t startUs = 0)
{
    // Identifiers and lengths start over at each call, and the lengths run from 0 to 8. A second
    // call needs a later startUs, or its times would overlap the first: 1000 frames from 0 end at
    // 999000 us.
    for (int i = 0; i < count; ++i)
        list.Add(frame(uint32_t(0x100 + i % keys), false, startUs + int64_t(i) * 1000, uint8_t(i % 9)),
                 dirReceived);
}

QString cell(const TTraceModel &model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

// The message-list index of every row, top to bottom.
std::vector<int32_t> rowIndexes(const TTraceModel &model, const TMessageList &list)
{
    // Rows are matched to the list by address, which works because entries stay in place until the
    // list is cleared. A row whose entry is not in the list gives -1. The search is linear for
    // each row, so this suits small lists.
    std::vector<int32_t> indexes;
    for (int row = 0; row < model.RowCount(); ++row) {
        const TMsgListEntry *entry = model.Entry(row);
        int32_t index = -1;
        for (int32_t i = 0; i < list.Count(); ++i) {
            if (list.Get(i) == entry) {
                index = i;
                break;
            }
        }
        indexes.push_back(index);
    }
    return indexes;
}

// The per-identifier display as the rules describe it, updated every `batch`
// messages: a linear search for the key's row, a new row appended, and when an
// update appended rows, every row sorted (stably) as the rows stood when the
// last new row came; rows replaced after that keep their place until the next
// sort. Under the id and direction columns this is a sort after every new row.
std::vector<const TMsgListEntry *> referencePerIdentifier(const TMessageList &list, int column, bool descending,
                                                          int batch)
{
    // Holds the newest entry of each key in display order. It is kept as a plain list with linear
    // searches, so that it shares no lookup or sorting code with the model it checks.
    std::vector<const TMsgListEntry *> rows;
    auto key = [](const TMsgListEntry *e) { return std::make_tuple(e->direction, uint32_t(e->msg.id), e->msg.ext); };
    // Data is ordered by length alone, as the length column is. Any direction other than received
    // counts as transmitted. An unknown column gives 0 for every row, and the stable sort then
    // leaves the order as it was.
    auto sortKey = [column](const TMsgListEntry *e) -> int64_t {
        switch (column) {
        case TTraceModel::ColId:
            return e->msg.id;
        case TTraceModel::ColDir:
            return e->direction == dirReceived ? 0 : 1;
        case TTraceModel::ColTime:
            return e->msg.timestamp;
        case TTraceModel::ColDlc:
        case TTraceModel::ColData:
            return e->msg.dlc;
        case TTraceModel::ColCycleTime:
            return e->cycleTime;
        case TTraceModel::ColCount:
            return e->count;
        default:
            return 0;
        }
    };
    // The rows as they stood at the latest append, with the counts and times they had then. The
    // sort compares these older entries, not the ones that have replaced them since.
    std::vector<const TMsgListEntry *> atLastAppend;
    bool appended = false;
    auto sortIfAppended = [&] {
        if (!appended)
            return;
        // Two steps: sort the snapshot, then swap each entry for the newest of its key. By count,
        // 200 with 2 and 300 with 1 sort as 300, 200. If 300 has reached 3 in the meantime, its
        // row shows 3 but stays on top.
        std::vector<const TMsgListEntry *> newest = rows;
        std::stable_sort(atLastAppend.begin(), atLastAppend.end(), [&](const TMsgListEntry *a, const TMsgListEntry *b) {
            return descending ? sortKey(a) > sortKey(b) : sortKey(a) < sortKey(b);
        });
        for (const TMsgListEntry *&row : atLastAppend) {
            // The search always finds a row: a replacement keeps its key, and every append copies
            // all rows into the snapshot, so both lists hold the same keys.
            row = *std::find_if(newest.begin(), newest.end(), [&](const TMsgListEntry *r) { return key(r) == key(row); });
        }
        rows = atLastAppend;
        // Until another key turns up, later updates replace rows in place and do not sort.
        appended = false;
    };
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMsgListEntry *e = list.Get(i);
        auto found = std::find_if(rows.begin(), rows.end(), [&](const TMsgListEntry *r) { return key(r) == key(e); });
        if (found != rows.end()) {
            *found = e;
        } else {
            rows.push_back(e);
            // Overwritten by each append, so an update that brings several new keys is sorted
            // once, by the state at the last of them.
            atLastAppend = rows;
            appended = true;
        }
        // Matches the test, which calls UpdateView after the same messages. The call after the
        // loop stands for its final update.
        if ((i + 1) % batch == 0)
            sortIfAppended();
    }
    sortIfAppended();
    return rows;
}

struct Actions {
    QAction scroll{QStringLiteral("Scrolling")};
    QAction pause{QStringLiteral("Pause")};
    QAction clear{QStringLiteral("Clear")};
    QAction copy{QStringLiteral("Copy")};
    QAction find{QStringLiteral("Find")};
    QAction findNext{QStringLiteral("Find Next")};
    QAction loadLog{QStringLiteral("Load")};
    QAction saveLog{QStringLiteral("Save")};

    Actions()
    {
        scroll.setCheckable(true);
        pause.setCheckable(true);
        for (QAction *a : {&clear, &find, &findNext, &saveLog})
            a->setEnabled(false);
    }
    // The pointers are matched by position, so their order must follow the members of
    // TTraceActions.
    TTraceActions all() { return {&scroll, &pause, &clear, &copy, &find, &findNext, &loadLog, &saveLog}; }
};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data. The
// class has no members: each test builds its own objects and can run alone.
class TraceFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellTexts_data();
    void cellTexts();
    void perIdentifierOneRowPerKey();
    void perIdentifierFollowsTheRulesOfASortAfterEveryNewRow_data();
    void perIdentifierFollowsTheRulesOfASortAfterEveryNewRow();
    void perIdentifierRowsStayInPlaceUntilTheNextSort();
    void scrollingShowsTheNewest100WhileRunning();
    void runningScrollingGridShowsTheNewestRow();
    void chronologicalRowsOfTheSameTimeKeepArrivalOrder_data();
    void chronologicalRowsOfTheSameTimeKeepArrivalOrder();
    void runningRebuildTakesTheNewest100();
    void scrollingAfterAStopKeeps250000Rows();
    void pauseFreezesAndResumeReturnsToTimeOrder();
    void clearContinuesFromTheCursor();
    void sortByDataKeepsEqualDlcsInOrder();
    void headerClickWhileRunningScrollingKeepsTheOrder();
    void headerClickReversesAndSelectionFollows();
    void updateIntervalFollowsTheBusload_data();
    void updateIntervalFollowsTheBusload();
    void findWalksTheMatchingRowsAndWraps();
    void findWithoutMatchLeavesNothingSelected();
    void findDialogFlow();
    void findDialogIdentifierRules();
    void identifierKeysEditAndMoveAsUsual();
    void saveLogEnablingThroughPauseAndResume();
    void saveLogEnabledWhenRowsArriveAfterPausing();
    void actionsFollowTheRows();
    void copyHandsTheFocusedFrameToTheGenerator();
    void popupMenuFocusesTheRowUnderTheMouse();
    void settingsRoundTrip();
    void controlsHaveAccessibleNames();
};

void TraceFormTest::cellTexts_data()
{
    QTest::addColumn<uint32_t>("id");
    QTest::addColumn<bool>("ext");
    QTest::addColumn<int64_t>("timestamp");
    QTest::addColumn<int>("dlc");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // The columns are given as plain numbers here: 0 time, 1 identifier, 2 direction, 3 length, 4
    // data, 5 cycle time, 6 count. The time 1234567 us is 1.234567 s and rounds to 1.235.
    QTest::newRow("time in seconds, three decimals") << 0x1u << false << int64_t(1234567) << 0 << 0 << "1.235";
    QTest::newRow("standard id 7FF") << 0x7FFu << false << int64_t(0) << 0 << 1 << "7FF";
    QTest::newRow("extended id with x") << 0x1FFFFFFFu << true << int64_t(0) << 0 << 1 << "1FFFFFFFx";
    QTest::newRow("id 0") << 0u << false << int64_t(0) << 0 << 1 << "0";
    QTest::newRow("received") << 0x1u << false << int64_t(0) << 0 << 2 << "Rx";
    QTest::newRow("dlc") << 0x1u << false << int64_t(0) << 5 << 3 << "5";
    QTest::newRow("dlc 0, empty data") << 0x1u << false << int64_t(0) << 0 << 4 << "";
    QTest::newRow("data bytes end with a space") << 0x1u << false << int64_t(0) << 2 << 4 << "01 11 ";
    // The first frame of a key has no predecessor, so its cycle time is its own timestamp: 2500000
    // us gives 2500 ms. The two rounding rows below rely on this too.
    QTest::newRow("first of a key: its own time in ms") << 0x1u << false << int64_t(2500000) << 0 << 5 << "2500";
    QTest::newRow("cycle time 99.5 ms rounds up") << 0x1u << false << int64_t(99500) << 0 << 5 << "100";
    QTest::newRow("cycle time 1.499 ms rounds down") << 0x1u << false << int64_t(1499) << 0 << 5 << "1";
    QTest::newRow("count") << 0x1u << false << int64_t(0) << 0 << 6 << "1";
    QTest::newRow("no eighth column") << 0x1u << false << int64_t(0) << 0 << 7 << "";
}

void TraceFormTest::cellTexts()
{
    QFETCH(uint32_t, id);
    QFETCH(bool, ext);
    QFETCH(int64_t, timestamp);
    QFETCH(int, dlc);
    QFETCH(int, column);
    QFETCH(QString, text);
    TMessageList list;
    // A fresh list for each data row makes this frame the first of its key, which the cycle time
    // and count rows depend on.
    list.Add(frame(id, ext, timestamp, uint8_t(dlc)), dirReceived);
    QCOMPARE(TTraceModel::CellText(*list.Get(0), column), text);
    // The other direction is another key. This frame is there for the one text that the data rows
    // leave out.
    list.Add(frame(id, ext, timestamp, uint8_t(dlc)), dirTransmitted);
    QCOMPARE(TTraceModel::CellText(*list.Get(1), 2), QStringLiteral("Tx"));
}

void TraceFormTest::perIdentifierOneRowPerKey()
{
    TMessageList list;
    TTraceModel model(list);
    model.MeasurementStarted();
    // The three frames share the identifier 100 but differ in the extended flag or the direction,
    // so each needs its own row.
    list.Add(frame(0x100, false, 1000), dirReceived);
    list.Add(frame(0x100, true, 2000), dirReceived);
    list.Add(frame(0x100, false, 3000), dirTransmitted);
    model.UpdateView();
    QCOMPARE(model.RowCount(), 3);
    list.Add(frame(0x100, false, 4000), dirReceived);
    model.UpdateView();
    QCOMPARE(model.RowCount(), 3);
    // The fourth frame has the key of the first. Its row must now point to list entry 3 and count
    // 2, while the number of rows stays the same.
    const int row = model.FindRow(*list.Get(3));
    QCOMPARE(model.Entry(row), list.Get(3));
    QCOMPARE(cell(model, row, TTraceModel::ColCount), QStringLiteral("2"));
    // The cursor counts messages taken from the list, not rows: four messages read, three rows
    // shown.
    QCOMPARE(model.NextIndex(), 4);
}

void TraceFormTest::perIdentifierFollowsTheRulesOfASortAfterEveryNewRow_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("batch");
    // The batch is the number of messages between two updates. A batch of 1 sorts as soon as a key
    // appears, while 5000 brings the whole run in with one update.
    QTest::newRow("by id, one update per message") << int(TTraceModel::ColId) << false << 1;
    QTest::newRow("by id descending, updates of 700") << int(TTraceModel::ColId) << true << 700;
    QTest::newRow("by direction, updates of 97") << int(TTraceModel::ColDir) << false << 97;
    QTest::newRow("by count, updates of 13") << int(TTraceModel::ColCount) << false << 13;
    QTest::newRow("by count descending, one update per message") << int(TTraceModel::ColCount) << true << 1;
    QTest::newRow("by cycle time, updates of 250") << int(TTraceModel::ColCycleTime) << false << 250;
    QTest::newRow("by length descending, updates of 31") << int(TTraceModel::ColDlc) << true << 31;
    QTest::newRow("by time, updates of 5000") << int(TTraceModel::ColTime) << false << 5000;
}

void TraceFormTest::perIdentifierFollowsTheRulesOfASortAfterEveryNewRow()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(int, batch);
    // The fixed seed gives the same frames on each run, so a failure can be repeated.
    std::mt19937 random(7);
    TMessageList list;
    TTraceModel model(list);
    model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    model.MeasurementStarted();
    QPersistentModelIndex followed; // the row of the first key, as a selection holds it
    for (int i = 0; i < 5000; ++i) {
        // Taken once, as soon as there are rows. From then on the model has to move this index
        // along with its row through every sort.
        if (!followed.isValid() && model.RowCount() > 0)
            followed = model.index(model.FindRow(*list.Get(0)), TTraceModel::ColCount);
        // With the extended flag and the direction, 300 identifiers make up to 1200 keys, so new
        // rows keep coming between replacements. Frames are 100 us apart but shifted by up to 6000
        // us, so the order of time differs from the order of arrival.
        const uint32_t id = random() % 300;
        list.Add(frame(id, random() % 4 == 0, i * 100 + int64_t(random() % 7) * 1000, uint8_t(random() % 9)),
                 random() % 3 == 0 ? dirTransmitted : dirReceived);
        if ((i + 1) % batch == 0)
            model.UpdateView();
    }
    model.UpdateView();
    const auto expected = referencePerIdentifier(list, column, descending, batch);
    QCOMPARE(size_t(model.RowCount()), expected.size());
    for (int row = 0; row < model.RowCount(); ++row) {
        QCOMPARE(model.Entry(row), expected[size_t(row)]);
        // Looking a key up must give the row where it now stands, so a lookup left stale by a sort
        // would fail here.
        QCOMPARE(model.FindRow(*expected[size_t(row)]), row);
    }
    // With a batch of 5000 the first rows arrive in the last pass of the loop, after the index
    // could have been taken, so there is nothing to follow.
    if (batch < 5000) {
        QCOMPARE(followed.row(), model.FindRow(*list.Get(0)));
        QCOMPARE(followed.column(), int(TTraceModel::ColCount));
    }
}

void TraceFormTest::perIdentifierRowsStayInPlaceUntilTheNextSort()
{
    // Sorted by count: 200 arrives twice, then a new key; a later 300 would
    // overtake 200 only at the next sort.
    TMessageList list;
    TTraceModel model(list);
    model.sort(TTraceModel::ColCount, Qt::AscendingOrder);
    model.MeasurementStarted();
    list.Add(frame(0x200, false, 1), dirReceived);
    list.Add(frame(0x200, false, 2), dirReceived);
    list.Add(frame(0x300, false, 3), dirReceived); // new row: sort, 300 (1) above 200 (2)
    list.Add(frame(0x300, false, 4), dirReceived);
    list.Add(frame(0x300, false, 5), dirReceived); // 300 now counts 3 but keeps its place
    // All five frames come in with this one update, yet the order must be the one that held at the
    // third frame, when 300 first appeared.
    model.UpdateView();
    QCOMPARE(cell(model, 0, TTraceModel::ColId), QStringLiteral("300"));
    QCOMPARE(cell(model, 0, TTraceModel::ColCount), QStringLiteral("3"));
    QCOMPARE(cell(model, 1, TTraceModel::ColId), QStringLiteral("200"));
    // At this append the counts are 400 with 1, 200 with 2 and 300 with 3, so ascending order puts
    // 300 in row 2.
    list.Add(frame(0x400, false, 6), dirReceived); // the next sort puts 300 last
    model.UpdateView();
    QCOMPARE(cell(model, 2, TTraceModel::ColId), QStringLiteral("300"));
}

void TraceFormTest::scrollingShowsTheNewest100WhileRunning()
{
    TMessageList list;
    TTraceModel model(list);
    model.SetScrolling(true);
    model.MeasurementStarted();
    addFrames(list, 1000);
    model.UpdateView();
    QCOMPARE(model.RowCount(), 1000); // fewer than 100 were in: all come in
    // The start time of 2 s lies after the last frame so far, at 0.999 s, so these five are the
    // newest by time as well as by arrival.
    addFrames(list, 5, 10, 2000000);
    model.UpdateView();
    QCOMPARE(model.RowCount(), TTraceModel::RunningScrollRows);
    // There are now 1005 entries, and the newest 100 are those from 905 to 1004.
    QCOMPARE(model.Entry(99), list.Get(1004));
    QCOMPARE(model.Entry(0), list.Get(905));
    // Trimming takes rows off the display but does not move the start, so a later pause can still
    // show everything.
    QCOMPARE(model.StartIndex(), 0);
}

void TraceFormTest::runningScrollingGridShowsTheNewestRow()
{
    TMessageList list;
    TtraceForm form(list);
    form.resize(600, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SetScrolling(true);
    form.MeasurementStarted();
    // With the timer stopped, only the calls below bring rows in, so the row count after each tick
    // is exact.
    form.tmrUpdate->stop();
    QScrollBar *bar = form.vstMessages->verticalScrollBar();
    for (int tick = 0; tick < 3; ++tick) {
        addFrames(list, 150, 10, int64_t(tick) * 1000000);
        form.UpdateView();
        QCOMPARE(form.RowCount(), tick == 0 ? 150 : int(TTraceModel::RunningScrollRows));
        // Without this, the next check would mean nothing: if all rows fitted in the window, value
        // and maximum would both be 0.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        const QModelIndex newest = form.Model()->index(form.RowCount() - 1, 0);
        // The scroll position alone could hide a last row that is cut off, so its rectangle must
        // also lie within the viewport.
        QVERIFY(form.vstMessages->viewport()->rect().contains(form.vstMessages->visualRect(newest)));
    }
    form.MeasurementStopped();
}

void TraceFormTest::chronologicalRowsOfTheSameTimeKeepArrivalOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::newRow("sorted by id") << int(TTraceModel::ColId) << false;
    QTest::newRow("sorted by id, descending") << int(TTraceModel::ColId) << true;
    QTest::newRow("sorted by direction") << int(TTraceModel::ColDir) << false;
}

void TraceFormTest::chronologicalRowsOfTheSameTimeKeepArrivalOrder()
{
    // A request and its answer in the same microsecond: the answer's lower id,
    // the other direction or its greater count must not put it first.
    QFETCH(int, column);
    QFETCH(bool, descending);
    TMessageList list;
    TTraceModel model(list);
    model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    model.SetScrolling(true);
    model.MeasurementStarted();
    for (int i = 0; i < 30; ++i) {
        // Integer division gives three frames to each time: 0 to 2 at 0, 3 to 5 at 1000, and so
        // on. The identifiers fall from 700, so using them to break ties would reverse each group
        // of three.
        const int64_t time = 1000 * (i / 3);
        list.Add(frame(uint32_t(0x700 - i), false, time), i % 2 ? dirReceived : dirTransmitted);
    }
    model.SetPaused(true); // the paused display is sorted
    QCOMPARE(model.RowCount(), 30);
    for (int row = 0; row < 30; ++row)
        QCOMPARE(model.Entry(row), list.Get(row));
    model.SetPaused(false);
    model.MeasurementStopped();
    // Checks the same order on the second path, where the rows are built anew from the list after
    // the stop.
    model.Rebuild();
    for (int row = 0; row < 30; ++row)
        QCOMPARE(model.Entry(row), list.Get(row));
}

void TraceFormTest::runningRebuildTakesTheNewest100()
{
    TMessageList list;
    TTraceModel model(list);
    model.MeasurementStarted();
    addFrames(list, 50000);
    model.UpdateView();
    // The change of mode fills the rows by itself, without an UpdateView. It replaces the ten rows
    // per identifier with frames 49900 to 49999.
    model.SetScrolling(true); // switched on during the measurement
    QCOMPARE(model.RowCount(), TTraceModel::RunningScrollRows);
    QCOMPARE(model.Entry(0), list.Get(50000 - TTraceModel::RunningScrollRows));
    QCOMPARE(model.Entry(TTraceModel::RunningScrollRows - 1), list.Get(49999));
    QCOMPARE(model.StartIndex(), 0);
    model.SetPaused(true); // a pause still shows everything since the start
    QCOMPARE(model.RowCount(), 50000);
    model.SetPaused(false);
    // Rebuilding while the measurement runs goes back to the newest 100, although the pause had
    // just shown all 50000.
    model.Rebuild();
    QCOMPARE(model.RowCount(), TTraceModel::RunningScrollRows);
    addFrames(list, 10, 10, 60000000);
    model.UpdateView();
    QCOMPARE(model.RowCount(), TTraceModel::RunningScrollRows);
    // The update carries on from the cursor after the rebuild, so the ten new frames end at entry
    // 50009.
    QCOMPARE(model.Entry(TTraceModel::RunningScrollRows - 1), list.Get(50009));
}

void TraceFormTest::scrollingAfterAStopKeeps250000Rows()
{
    TMessageList list;
    TTraceModel model(list);
    model.SetScrolling(true);
    model.MeasurementStarted();
    addFrames(list, 300000);
    model.UpdateView();
    model.MeasurementStopped();
    model.Rebuild();
    QCOMPARE(model.RowCount(), TTraceModel::MaxRows);
    // Unlike the trimming during a run, a rebuild after the stop moves the start: 300000 frames
    // less the 250000 that fit leave 50000 out at the front.
    QCOMPARE(model.StartIndex(), 50000);
    QCOMPARE(model.Entry(0), list.Get(50000));
    QCOMPARE(model.Entry(TTraceModel::MaxRows - 1), list.Get(299999));
}

void TraceFormTest::pauseFreezesAndResumeReturnsToTimeOrder()
{
    TMessageList list;
    TTraceModel model(list);
    model.SetScrolling(true);
    model.MeasurementStarted();
    addFrames(list, 500);
    model.UpdateView();
    // The first 500 frames end at 499000 us, so these follow on in time. This second update finds
    // more than 100 rows already there and trims them.
    addFrames(list, 500, 10, 500000);
    model.UpdateView();
    QCOMPARE(model.RowCount(), 100);
    model.SetPaused(true);
    // The number of messages at the moment of the pause. It limits the display until the resume,
    // while the list goes on growing.
    QCOMPARE(model.FrozenCount(), 1000);
    QCOMPARE(model.RowCount(), 1000); // everything since the start
    addFrames(list, 50, 10, 1000000); // arrives during the pause
    model.UpdateView();
    QCOMPARE(model.RowCount(), 1000);
    model.sort(TTraceModel::ColDlc, Qt::DescendingOrder); // sorting is free while paused
    // Entry 0 has length 0, the smallest, so a descending sort by length cannot leave it on top.
    QVERIFY(model.Entry(0) != list.Get(0));
    model.SetPaused(false);
    // The resume alone must undo the sort by length. The 50 frames that arrived meanwhile are
    // brought in by the UpdateView after this check.
    for (int row = 1; row < model.RowCount(); ++row)
        QVERIFY(model.Entry(row - 1)->msg.timestamp <= model.Entry(row)->msg.timestamp);
    model.UpdateView();
    QCOMPARE(model.RowCount(), 100);
    // Entries 1000 to 1049 arrived during the pause and none may be lost: the last row is the last
    // of them.
    QCOMPARE(model.Entry(99), list.Get(1049));
}

void TraceFormTest::clearContinuesFromTheCursor()
{
    TMessageList list;
    TTraceModel model(list);
    model.SetScrolling(true);
    model.MeasurementStarted();
    addFrames(list, 50);
    model.UpdateView();
    // Empties the display and moves the start to the cursor at 50. The list keeps its entries,
    // which is why the next frames have the indexes 50 to 52.
    model.ResetView();
    QCOMPARE(model.RowCount(), 0);
    QCOMPARE(model.StartIndex(), 50);
    addFrames(list, 3, 10, 100000);
    model.UpdateView();
    QCOMPARE(model.RowCount(), 3);
    QCOMPARE(model.Entry(0), list.Get(50));
    model.MeasurementStopped();
    model.Rebuild(); // the cleared messages stay out of the display
    QCOMPARE(model.RowCount(), 3);
}

void TraceFormTest::sortByDataKeepsEqualDlcsInOrder()
{
    TMessageList list;
    TTraceModel model(list);
    model.SetScrolling(true);
    // Lengths go 0, 1, 2 in turn, so each length has many rows. The identifiers fall as the times
    // rise, so an order by identifier within a length would fail the time check.
    for (int i = 0; i < 40; ++i)
        list.Add(frame(uint32_t(0x300 - i), false, i, uint8_t(i % 3)), dirReceived);
    model.Rebuild();
    model.sort(TTraceModel::ColData, Qt::AscendingOrder);
    for (int row = 1; row < model.RowCount(); ++row) {
        const TMsgListEntry *a = model.Entry(row - 1);
        const TMsgListEntry *b = model.Entry(row);
        QVERIFY(a->msg.dlc <= b->msg.dlc);
        if (a->msg.dlc == b->msg.dlc)
            QVERIFY(a->msg.timestamp < b->msg.timestamp); // arrival order kept
    }
}

void TraceFormTest::headerClickWhileRunningScrollingKeepsTheOrder()
{
    TMessageList list;
    TtraceForm form(list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SetScrolling(true);
    form.MeasurementStarted();
    // The identifiers fall with each frame, so arrival order and ascending identifier order are
    // exact opposites and cannot be mistaken for each other.
    for (int i = 0; i < 60; ++i)
        list.Add(frame(uint32_t(0x500 - i), false, i), dirReceived);
    form.UpdateView();
    QHeaderView *header = form.vstMessages->horizontalHeader();
    // sectionViewportPosition gives coordinates within the viewport, so the click has to be sent
    // to the viewport and not to the header itself.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder); // the default ascending reversed
    // The click moved the sort indicator, but the running display stays in arrival order, with
    // entry 0 on top and entry 59 at the end.
    QCOMPARE(rowIndexes(*form.Model(), list).front(), 0);
    QCOMPARE(rowIndexes(*form.Model(), list).back(), 59);
    form.MeasurementStopped();
    form.Rebuild(); // stopped, the rows are in time order (in arrival order within a time)
    QCOMPARE(rowIndexes(*form.Model(), list).front(), 0);
    // Once stopped, the sort takes effect: entry 59 has the lowest identifier and comes first.
    form.Model()->sort(1, Qt::AscendingOrder);
    QCOMPARE(rowIndexes(*form.Model(), list).front(), 59);
}

void TraceFormTest::headerClickReversesAndSelectionFollows()
{
    TMessageList list;
    TtraceForm form(list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    int modified = 0;
    // Connected before any click, so the counter shows that a change of sorting is reported as a
    // change of the configuration.
    connect(&form, &TtraceForm::configModified, this, [&] { ++modified; });
    list.Add(frame(0x1, false, 1), dirReceived);
    list.Add(frame(0x2, false, 2), dirReceived);
    list.Add(frame(0x3, false, 3), dirReceived);
    form.Rebuild();
    QCOMPARE(cell(*form.Model(), 0, 1), QStringLiteral("1"));
    // The current row is tied to the frame and not to the position. After the order turns to 3, 2,
    // 1, it must have moved to row 2.
    form.vstMessages->setCurrentIndex(form.Model()->index(0, 0)); // the row of 1
    QHeaderView *header = form.vstMessages->horizontalHeader();
    auto click = [&](int column, Qt::MouseButton button) {
        QTest::mouseClick(header->viewport(), button, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    click(1, Qt::LeftButton);
    QCOMPARE(cell(*form.Model(), 0, 1), QStringLiteral("3"));
    QCOMPARE(form.vstMessages->currentIndex().row(), 2); // still the row of 1
    QCOMPARE(modified, 1);
    click(1, Qt::RightButton); // ignored
    QCOMPARE(cell(*form.Model(), 0, 1), QStringLiteral("3"));
    click(0, Qt::LeftButton); // another column: the direction reverses again
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(form.Settings().SortColumn, 0);
    QCOMPARE(cell(*form.Model(), 0, 1), QStringLiteral("1"));
}

void TraceFormTest::updateIntervalFollowsTheBusload_data()
{
    QTest::addColumn<bool>("scrolling");
    QTest::addColumn<int>("busload");
    QTest::addColumn<int>("interval");
    QTest::newRow("per identifier") << false << 100 << 100;
    QTest::newRow("scrolling, idle") << true << 0 << 100;
    QTest::newRow("scrolling, 40 %") << true << 40 << 100;
    // The scrolling rows fit 2.5 ms for each percent of busload, cut to whole milliseconds and not
    // below 100. 40 % gives exactly 100, 41 % gives 102.5 and so 102, and full load gives 250.
    QTest::newRow("scrolling, 41 %") << true << 41 << 102;
    QTest::newRow("scrolling, full") << true << 100 << 250;
}

void TraceFormTest::updateIntervalFollowsTheBusload()
{
    QFETCH(bool, scrolling);
    QFETCH(int, busload);
    QFETCH(int, interval);
    TMessageList list;
    TtraceForm form(list);
    form.SetScrolling(scrolling);
    // A fixed number takes the place of the measured busload, so each row can set its own without
    // any traffic.
    form.SetBusloadSource([busload] { return busload; });
    QCOMPARE(form.tmrUpdate->interval(), 100);
    form.MeasurementStarted();
    QVERIFY(form.tmrUpdate->isActive());
    form.UpdateView();
    // The interval is fitted during an update, not at the start, so the UpdateView above is needed
    // before it can be compared.
    QCOMPARE(form.tmrUpdate->interval(), interval);
    QVERIFY(form.tmrUpdate->isActive());
    form.MeasurementStopped();
    QVERIFY(!form.tmrUpdate->isActive());
}

void TraceFormTest::findWalksTheMatchingRowsAndWraps()
{
    TMessageList list;
    TtraceForm form(list);
    form.SetScrolling(true);
    // The identifier 123 stands in rows 0, 2 and 3. Scrolling mode gives each frame its own row,
    // where the other display would merge these three into one.
    const uint32_t ids[] = {0x123, 0x7, 0x123, 0x123, 0x8};
    for (int i = 0; i < 5; ++i)
        list.Add(frame(ids[i], false, i), dirReceived);
    list.Add(frame(0x123, true, 5), dirReceived); // extended: not a match
    form.Rebuild();
    form.SetFindCriteria(0x123, false);
    const int expected[] = {0, 2, 3, 0, 2};
    // The argument true starts the search at the top, while false goes on from the current row.
    // After row 3 no later row matches, so the walk returns to row 0.
    form.FindNext(true);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(form.vstMessages->currentIndex().row(), expected[i]);
        QCOMPARE(form.vstMessages->selectionModel()->selectedRows().size(), 1);
        // The selection must move with the current row and not grow, so exactly one row is
        // selected after each step.
        QCOMPARE(form.vstMessages->selectionModel()->selectedRows().front().row(), expected[i]);
        form.FindNext(false);
    }
    form.vstMessages->setCurrentIndex(form.Model()->index(5, 0)); // the last row: start over at the top
    form.FindNext(false);
    QCOMPARE(form.vstMessages->currentIndex().row(), 0);
}

void TraceFormTest::findWithoutMatchLeavesNothingSelected()
{
    TMessageList list;
    TtraceForm form(list);
    list.Add(frame(0x123, true, 1), dirReceived);
    list.Add(frame(0x124, false, 2), dirReceived);
    form.Rebuild();
    form.vstMessages->selectRow(1);
    // The identifier 123 is present only as an extended one, and the search is for a standard one,
    // so no row matches.
    form.SetFindCriteria(0x123, false);
    form.FindNext(false);
    QVERIFY(form.vstMessages->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(form.vstMessages->currentIndex().row(), 1); // the focus stays
}

void TraceFormTest::findDialogFlow()
{
    TMessageList list;
    TtraceForm form(list);
    Actions actions;
    form.SetActions(actions.all());
    for (int i = 0; i < 3; ++i)
        list.Add(frame(uint32_t(0x10 + i), i == 2, i), dirReceived);
    form.Rebuild();
    QVERIFY(actions.find.isEnabled());
    // Find needs only rows. Find Next also needs criteria, which do not exist until a search has
    // been accepted.
    QVERIFY(!actions.findNext.isEnabled());

    QStringList presets;
    QString typed;
    bool ok = true;
    form.runFindDialog = [&](TFindMsgDialog &dialog) {
        // Records what the dialog was preset with before anything is typed, adding an x for
        // extended as the identifier column does.
        presets.append(dialog.EdtID->text() + (dialog.ChbExtID->isChecked() ? "x" : ""));
        // A null string means that the user types nothing and accepts the preset.
        if (!typed.isNull())
            dialog.EdtID->setText(typed);
        return ok;
    };
    typed = QStringLiteral("12");
    // True means that the criteria were accepted, not that a row was found: this search has no
    // match.
    QVERIFY(form.Find());
    QCOMPARE(presets.last(), QStringLiteral("0"));
    QVERIFY(actions.findNext.isEnabled());
    QCOMPARE(form.FindId(), 0x12u);
    QCOMPARE(form.vstMessages->currentIndex().row(), -1); // sorted by ID: 10, 11, 12x
    QVERIFY(form.vstMessages->selectionModel()->selectedRows().isEmpty()); // 12 standard: no match

    form.SetFindCriteria(0x12, true);
    typed = QString();
    QVERIFY(form.Find());
    QCOMPARE(presets.last(), QStringLiteral("12x")); // preset with the previous criteria
    // The rows are 10, 11 and 12x in order of identifier, so the extended 12 is in row 2.
    QCOMPARE(form.vstMessages->selectionModel()->selectedRows().front().row(), 2);

    typed = QString(); // an empty field changes nothing
    form.runFindDialog = [](TFindMsgDialog &dialog) {
        dialog.EdtID->clear();
        return true;
    };
    // An empty field makes Find return false, and both the criteria and the selected row stay as
    // the previous search left them.
    QVERIFY(!form.Find());
    QCOMPARE(form.FindId(), 0x12u);
    QVERIFY(form.FindExt());
    QCOMPARE(form.vstMessages->selectionModel()->selectedRows().front().row(), 2);
}

void TraceFormTest::findDialogIdentifierRules()
{
    TFindMsgDialog dialog;
    dialog.show();
    dialog.EdtID->clear();
    dialog.EdtID->setFocus();
    // The g and the z are dropped, which leaves 2000. That is above 7FF, the largest identifier of
    // 11 bits, so the box is ticked by itself.
    QTest::keyClicks(dialog.EdtID, QStringLiteral("2g00z0"));
    QCOMPARE(dialog.EdtID->text(), QStringLiteral("2000")); // only hexadecimal digits are typed
    QVERIFY(dialog.ChbExtID->isChecked());                  // above 7FF
    dialog.EdtID->clear();
    QTest::keyClicks(dialog.EdtID, QStringLiteral("7ff"));
    QCOMPARE(dialog.EdtID->text(), QStringLiteral("7FF"));
    QVERIFY(dialog.ChbExtID->isChecked()); // never unticked by the rule
    dialog.EdtID->clear();
    QTest::keyClicks(dialog.EdtID, QStringLiteral("FFFFFFFF"));
    // 1FFFFFFF is the largest identifier of 29 bits, and a greater number is cut back to it.
    QCOMPARE(dialog.EdtID->text(), QStringLiteral("1FFFFFFF"));
    // setText reaches the field without any key events, so the rule for text is tested apart from
    // the one for keys.
    dialog.EdtID->setText(QStringLiteral("x1")); // pasted text that is no number
    QCOMPARE(dialog.EdtID->text(), QStringLiteral("0"));
    // Both start with values other than those expected, so the checks pass only if GetValues
    // writes them.
    uint32_t id = 1;
    bool ext = false;
    QVERIFY(dialog.GetValues(id, ext));
    QCOMPARE(id, 0u);
    QVERIFY(ext);

    QTest::keyClick(dialog.EdtID, Qt::Key_Return); // Enter in the field finds
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Accepting closed the dialog, so it is shown again before the next keys.
    dialog.show();
    dialog.btnCancel->setFocus();
    // Enter on the focused Cancel button must cancel, even though Enter in the field accepts.
    QTest::keyClick(dialog.btnCancel, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    dialog.show();
    // The result is still Rejected from the Cancel check. Without this line the last comparison
    // would pass even if Escape did nothing.
    dialog.setResult(QDialog::Accepted);
    QTest::keyClick(dialog.ChbExtID, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Keys as X11 delivers them: Delete's text is "\x7f", Tab's "\t", Ctrl+A's "\x01".
void TraceFormTest::identifierKeysEditAndMoveAsUsual()
{
    TFindMsgDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit *edit = dialog.EdtID;
    // Sends each key with a text chosen by the test, so that control characters reach the field
    // together with their keys.
    auto press = [&](QWidget *target, Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers = {}) {
        QTest::sendKeyEvent(QTest::Click, target, key, text, modifiers);
    };
    edit->setFocus();
    edit->setText(QStringLiteral("1AB"));
    edit->setCursorPosition(0);
    press(edit, Qt::Key_Delete, QStringLiteral("\x7f"));
    QCOMPARE(edit->text(), QStringLiteral("AB"));
    // The text of this key is no hexadecimal digit either, yet the shortcut must work: a filter
    // that looked at the text alone would swallow it.
    press(edit, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
    QCOMPARE(edit->selectedText(), QStringLiteral("AB"));
    press(edit, Qt::Key_Space, QStringLiteral(" ")); // a printable character that is no digit
    press(edit, Qt::Key_G, QStringLiteral("g"));
    // A refused character must not delete the selection that it would have replaced.
    QCOMPARE(edit->text(), QStringLiteral("AB"));
    press(edit, Qt::Key_C, QStringLiteral("c")); // typed over the selection, upper case
    QCOMPARE(edit->text(), QStringLiteral("C"));
    press(edit, Qt::Key_Tab, QStringLiteral("\t"));
    QVERIFY(!edit->hasFocus());
    // Tab has to move the focus to the check box although its text is a character that the field
    // does not accept.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog.ChbExtID));
    QCOMPARE(edit->text(), QStringLiteral("C"));
    press(dialog.ChbExtID, Qt::Key_Backtab, QStringLiteral("\t"), Qt::ShiftModifier);
    QVERIFY(edit->hasFocus());
}

void TraceFormTest::saveLogEnablingThroughPauseAndResume()
{
    TMessageList list;
    TtraceForm form(list);
    Actions actions;
    form.SetActions(actions.all());
    addFrames(list, 5);
    form.Rebuild();
    QVERIFY(actions.saveLog.isEnabled()); // stopped with rows
    form.SetPaused(true);
    QVERIFY(actions.saveLog.isEnabled());
    form.SetPaused(false);
    QVERIFY(actions.saveLog.isEnabled()); // still stopped

    form.MeasurementStarted();
    // The enabled state left from the stopped display has to be cleared here, because the form
    // does not own this action and the check below is about a running trace.
    actions.saveLog.setEnabled(false); // as the main window does at a start
    addFrames(list, 5);
    form.UpdateView();
    QVERIFY(!actions.saveLog.isEnabled());
    form.SetPaused(true);
    // During a run, saving is possible only in a pause. The pause also stops the timer, and the
    // resume reverses both.
    QVERIFY(actions.saveLog.isEnabled());
    QVERIFY(!form.tmrUpdate->isActive());
    form.SetPaused(false);
    QVERIFY(!actions.saveLog.isEnabled());
    QVERIFY(form.tmrUpdate->isActive());
}

void TraceFormTest::saveLogEnabledWhenRowsArriveAfterPausing()
{
    TMessageList list;
    TtraceForm form(list);
    Actions actions;
    form.SetActions(actions.all());
    form.MeasurementStarted();
    addFrames(list, 5); // no update has brought them in yet
    // The pause itself brings in the five waiting frames. Save must be judged after that, since no
    // row was there when the pause began.
    form.SetPaused(true);
    QCOMPARE(form.RowCount(), 5);
    QVERIFY(actions.saveLog.isEnabled());
}

void TraceFormTest::actionsFollowTheRows()
{
    TMessageList list;
    TtraceForm form(list);
    Actions actions;
    form.SetActions(actions.all());
    form.MeasurementStarted();
    // An update without any message must leave the actions disabled.
    form.UpdateView();
    QVERIFY(!actions.clear.isEnabled());
    QVERIFY(!actions.find.isEnabled());
    addFrames(list, 3);
    form.UpdateView();
    QVERIFY(actions.clear.isEnabled());
    QVERIFY(actions.find.isEnabled());
    QVERIFY(!actions.findNext.isEnabled());
    form.SetFindCriteria(0x100, false);
    // The criteria are set already, and this update makes sure that the actions have been brought
    // in line with them.
    form.UpdateView();
    QVERIFY(actions.findNext.isEnabled());
    // two items, Clear, the time display, Copy, Find, Find Next, Load, Save, three separators
    QCOMPARE(form.PopupMenuTrace->actions().size(), 12);
    QCOMPARE(form.PopupMenuTrace->actions().at(3)->menu(), form.mnuTimeDisplay);
}

void TraceFormTest::copyHandsTheFocusedFrameToTheGenerator()
{
    TMessageList list;
    TGenerator generator;
    TtraceForm form(list);
    form.SetGenerator(&generator);
    list.Add(frame(0x321, true, 1, 3), dirReceived);
    // The list holds a frame, but no rebuild has made a row of it, so there is nothing to copy.
    form.mnuCopyClick(); // no row: nothing
    QVERIFY(generator.ClipboardEmpty());
    form.Rebuild();
    // Having a row is not enough: a row must also be the current one.
    QVERIFY(!form.HasFocusedMsg());
    form.vstMessages->setCurrentIndex(form.Model()->index(0, 2));
    QVERIFY(form.HasFocusedMsg());
    form.mnuCopyClick();
    QVERIFY(!generator.ClipboardEmpty());
    QCOMPARE(uint32_t(generator.ClipboardMsg().msg.id), 0x321u);
    QVERIFY(generator.ClipboardMsg().msg.ext);
    QCOMPARE(int(generator.ClipboardMsg().msg.dlc), 3);

    // A CAN FD frame goes with all its bytes and its bit-rate switch; an error frame is no generator message.
    TCanFdMsg fd;
    fd.msg.id = 0x1A0;
    // The error state indicator is set here so that the check below can show that it is not
    // carried into the message to be sent.
    fd.msg.fd = fd.msg.brs = fd.msg.esi = true;
    fd.msg.dlc = 14; // 48 bytes
    // All 64 bytes are filled, though length code 14 covers 48. Bytes 48 to 63 would therefore
    // show up in the copy if it went beyond the length.
    for (int i = 0; i < 64; ++i)
        fd.data[i] = uint8_t(0x80 + i);
    list.Add(fd, dirReceived);
    TCanMsg error;
    error.error = true;
    error.id = 0x4;
    list.Add(error, dirReceived);
    form.Rebuild();
    for (int row = 0; row < form.RowCount(); ++row) {
        form.vstMessages->setCurrentIndex(form.Model()->index(row, 2));
        // The sort decides which frame is in which row, so the expected result is chosen by the
        // entry and not by the row number.
        const TMsgListEntry *entry = form.Model()->Entry(row);
        // Clears what the previous row left behind. The error frame has identifier 4, so an
        // identifier still at 0 afterwards shows that it was not copied.
        generator.SetClipboardMsg(TCanMsg{});
        form.mnuCopyClick();
        const TTreeData &copied = generator.ClipboardMsg();
        if (entry->msg.error) {
            QCOMPARE(uint32_t(copied.msg.id), 0u); // left as it was
        } else if (entry->msg.fd) {
            QVERIFY(copied.msg.fd && copied.msg.brs && !copied.msg.esi);
            QCOMPARE(int(copied.msg.dlc), 14);
            QCOMPARE(copied.fdData[0], uint8_t(0x80));
            QCOMPARE(copied.fdData[47], uint8_t(0x80 + 47));
            QCOMPARE(copied.fdData[48], uint8_t(0)); // beyond the length
            // The first eight bytes of a CAN FD frame are found in the message itself too, so its
            // last byte is 80 plus 7.
            QCOMPARE(copied.msg.data[7], uint8_t(0x87));
        }
    }
}

void TraceFormTest::popupMenuFocusesTheRowUnderTheMouse()
{
    TMessageList list;
    TtraceForm form(list);
    Actions actions;
    form.SetActions(actions.all());
    form.resize(600, 400);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    addFrames(list, 3);
    form.SetScrolling(true);
    actions.scroll.setChecked(true);
    QStringList seen;
    // The context menu holds up the signal below until it closes. The timer is therefore set
    // beforehand: it fires while the menu is open, notes the states and closes it.
    QTimer::singleShot(50, this, [&] {
        seen << (form.mnuScrolling->isChecked() ? "scrolling" : "per id") << (actions.copy.isEnabled() ? "copy" : "-");
        form.PopupMenuTrace->close();
    });
    // The place is measured once and used for both menus. The second time the pointer is again
    // over row 1, while row 0 is current.
    const QRect second = form.vstMessages->visualRect(form.Model()->index(1, 2));
    Q_EMIT form.vstMessages->customContextMenuRequested(second.center());
    QCOMPARE(seen, (QStringList{"scrolling", "copy"}));
    QCOMPARE(form.vstMessages->currentIndex().row(), 1);
    QVERIFY(actions.copy.isEnabled());

    // While running in scrolling mode Copy is off and the selection stays.
    form.MeasurementStarted();
    addFrames(list, 3);
    form.UpdateView();
    form.vstMessages->setCurrentIndex(form.Model()->index(0, 0));
    QTimer::singleShot(50, this, [&] {
        seen << (actions.copy.isEnabled() ? "copy" : "-");
        form.PopupMenuTrace->close();
    });
    Q_EMIT form.vstMessages->customContextMenuRequested(second.center());
    QCOMPARE(seen.last(), QStringLiteral("-"));
    // The menu opened over row 1, yet row 0 stays current: in a running scrolling display the rows
    // move under the mouse.
    QCOMPARE(form.vstMessages->currentIndex().row(), 0);

    // The Pause item hands its check mark to the Pause action, which acts on the change.
    bool paused = false;
    // Listens to the action and not to the menu item, so the flag is set only if the item really
    // passes its state on.
    connect(&actions.pause, &QAction::toggled, this, [&](bool checked) { paused = checked; });
    form.mnuPause->trigger();
    QVERIFY(paused);
    QVERIFY(actions.pause.isChecked());
}

void TraceFormTest::settingsRoundTrip()
{
    TMessageList list;
    TtraceForm form(list);
    QCOMPARE(form.Settings(), TraceWindowSettings());
    TraceWindowSettings settings;
    settings.ColumnWidths = {100, 90, 40, 41, 200, 70, 60};
    settings.SortColumn = 4;
    settings.SortAscending = false;
    int modified = 0;
    connect(&form, &TtraceForm::configModified, this, [&] { ++modified; });
    form.ApplySettings(settings);
    QCOMPARE(form.Settings(), settings);
    // Applying settings from the program is no change by the user and must not mark the
    // configuration as modified; the divider drag below does.
    QCOMPARE(modified, 0);
    form.vstMessages->horizontalHeader()->resizeSection(2, 77); // the user drags a divider
    QCOMPARE(modified, 1);
    // Must undo the applied widths and sorting as well as the dragged divider, so that the result
    // equals fresh settings.
    form.ResetSettings();
    QCOMPARE(form.Settings(), TraceWindowSettings());
}

void TraceFormTest::controlsHaveAccessibleNames()
{
    TMessageList list;
    TtraceForm form(list);
    TFindMsgDialog dialog;
    // The casts give both roots one type, which the braced list needs. findChildren then searches
    // each of them at every depth.
    for (QWidget *root : {static_cast<QWidget *>(&form), static_cast<QWidget *>(&dialog)}) {
        const auto widgets = root->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            // Widgets without a name, or with the qt_ prefix that Qt gives its own inner parts,
            // are skipped. A control added to the form or dialog with an object name needs an
            // accessible name too.
            if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            // The message carries the object name, so a failure tells which control lacks its
            // accessible name.
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }
}

QTEST_MAIN(TraceFormTest)
#include "traceform_qtest.moc"
