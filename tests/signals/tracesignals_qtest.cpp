// SPDX-License-Identifier: GPL-3.0-or-later
// The trace window over a signal database: the Message column, rows that open
// to their signals by the keys and mouse of a tree, and open rows that stay
// open and follow the frames while the trace updates.

#include "signals/databasetracedecoder.h"
#include "signals/signaldatabases.h"
#include "trace/messagelist.h"
#include "trace/tracemodel.h"
#include "trace/traceunit.h"

#include <QHeaderView>
#include <QTest>

namespace {

// The time is in microseconds: 1500000 is shown as 1.500 seconds in the time tests below.
TCanMsg frame(uint32_t id, std::initializer_list<uint8_t> bytes, int64_t time = 0)
{
    TCanMsg msg;
    msg.id = id;
    msg.dlc = uint8_t(bytes.size());
    msg.timestamp = time;
    int i = 0;
    for (uint8_t b : bytes)
        msg.data[i++] = b;
    return msg;
}

} // namespace

class TraceSignalsTest : public QObject {
    Q_OBJECT

    TSignalDatabases m_databases;
    // Held by pointer because it is made in initTestCase, after the databases are loaded. It
    // refers to m_databases and is declared after it, so it is destroyed first.
    std::unique_ptr<TDatabaseTraceDecoder> m_decoder;

    // The texts of one column over the signal rows under a message row. Signal rows share the
    // message columns: Time holds the signal's name, Data its value, CycleTime the raw value and
    // Message the label. The children hang on column 0 of the parent, whichever column is read.
    QStringList childColumn(TTraceModel &model, int row, int column)
    {
        QStringList texts;
        const QModelIndex parent = model.index(row, 0);
        for (int child = 0; child < model.rowCount(parent); ++child)
            texts.append(model.index(child, column, parent).data().toString());
        return texts;
    }

private Q_SLOTS:
    // Qt Test runs this once before the other slots, so all tests share one database set and one
    // decoder. Each test makes its own list and form.
    void initTestCase()
    {
        m_databases.Load({QStringLiteral(TEST_DATA_DIR "/vehicle.dbc")}, {});
        m_decoder = std::make_unique<TDatabaseTraceDecoder>(m_databases);
    }

    void rowsOpenToTheirSignals()
    {
        TMessageList list;
        TtraceForm form(list);
        form.SetDecoder(m_decoder.get());
        list.Add(frame(0x200, {0x12, 0x34, 0x01, 0x01}), dirReceived);
        list.Add(frame(0x7FF, {1, 2}), dirReceived);
        list.Add(frame(0x100, {0x40, 0x26}), dirReceived); // shorter than the message
        // The frames were added straight to the list; the rows exist only after the form has read
        // it.
        form.Rebuild();
        TTraceModel &model = *form.Model();
        QCOMPARE(model.rowCount(), 3); // sorted by ID: 100, 200, 7FF
        QCOMPARE(model.index(0, TTraceModel::ColMessage).data().toString(), QStringLiteral("Engine"));
        QCOMPARE(model.index(1, TTraceModel::ColMessage).data().toString(), QStringLiteral("Body"));
        QCOMPARE(model.index(2, TTraceModel::ColMessage).data().toString(), QString());
        QCOMPARE(model.headerData(TTraceModel::ColMessage, Qt::Horizontal).toString(), QStringLiteral("Message"));
        // No database knows 0x7FF, so its row must not offer to open.
        QVERIFY(!model.hasChildren(model.index(2, 0)));
        QVERIFY(model.hasChildren(model.index(1, 0)));

        // Motorola signals and the multiplexed one its multiplexor selects.
        QCOMPARE(childColumn(model, 1, TTraceModel::ColTime),
                 (QStringList{QStringLiteral("Speed"), QStringLiteral("Mode"), QStringLiteral("DoorState")}));
        QCOMPARE(childColumn(model, 1, TTraceModel::ColData),
                 (QStringList{QStringLiteral("46.6 km/h"), QStringLiteral("1"), QStringLiteral("1")}));
        QCOMPARE(childColumn(model, 1, TTraceModel::ColCycleTime),
                 (QStringList{QStringLiteral("0x1234"), QStringLiteral("0x1"), QStringLiteral("0x1")}));
        QCOMPARE(childColumn(model, 1, TTraceModel::ColMessage), (QStringList{QString(), QString(), QStringLiteral("Open")}));
        // What the frame does not hold is left out.
        QCOMPARE(childColumn(model, 0, TTraceModel::ColTime), QStringList{QStringLiteral("EngineSpeed")});
        // The way down to a child and back up through parent() must end at the same row, or the
        // tree view cannot place its signal rows.
        const QModelIndex child = model.index(0, 0, model.index(1, 0));
        QCOMPARE(model.parent(child), model.index(1, 0));

        // Collapsed by default; Right or + opens, Left or - closes.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QModelIndex body = model.index(1, 0);
        QVERIFY(!form.vstMessages->isExpanded(body));
        // The keys act on the current row, so it is set before the first key press.
        form.vstMessages->setCurrentIndex(body);
        QTest::keyClick(form.vstMessages, Qt::Key_Right);
        QVERIFY(form.vstMessages->isExpanded(body));
        QTest::keyClick(form.vstMessages, Qt::Key_Left);
        QVERIFY(!form.vstMessages->isExpanded(body));
        QTest::keyClick(form.vstMessages, Qt::Key_Plus);
        QVERIFY(form.vstMessages->isExpanded(body));
        QTest::keyClick(form.vstMessages, Qt::Key_Minus);
        QVERIFY(!form.vstMessages->isExpanded(body));

        // A signal row counts as its message for Copy and the menu.
        form.vstMessages->setCurrentIndex(child);
        // The focus is on a signal row now, and the form must still find the message it belongs
        // to.
        QVERIFY(form.HasFocusedMsg());
    }

    void anOpenKeyStaysOpenAndFollowsItsFrames()
    {
        TMessageList list;
        TtraceForm form(list);
        form.SetDecoder(m_decoder.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.MeasurementStarted();
        list.Add(frame(0x200, {0x12, 0x34, 0x01, 0x01}, 1000), dirReceived);
        list.Add(frame(0x100, {0x40, 0x26, 0x5A, 0x03}, 2000), dirReceived);
        // During a measurement the view takes in new frames through UpdateView; Rebuild, used in
        // the test above, makes the rows anew.
        form.UpdateView();
        TTraceModel &model = *form.Model();
        // Row 1 is 0x200, below 0x100. Once 0x180 arrives it sorts between them and 0x200 moves to
        // row 2, which is why the indexes are made anew after each update.
        form.vstMessages->expand(model.index(1, 0));
        QCOMPARE(childColumn(model, 1, TTraceModel::ColTime).size(), 3);

        // The multiplexor switches, a new key comes, the rows sort again: the key stays open.
        list.Add(frame(0x180, {1}, 3000), dirReceived);
        list.Add(frame(0x200, {0x00, 0x10, 0x02, 0x07}, 4000), dirReceived);
        form.UpdateView();
        QCOMPARE(model.index(2, TTraceModel::ColMessage).data().toString(), QStringLiteral("Body"));
        // The open state has to follow the key, not the row number: row 1 now belongs to 0x180.
        QVERIFY(form.vstMessages->isExpanded(model.index(2, 0)));
        QCOMPARE(childColumn(model, 2, TTraceModel::ColTime),
                 (QStringList{QStringLiteral("Speed"), QStringLiteral("Mode"), QStringLiteral("Lamp")}));
        // Multiplexor 2 puts Lamp in place of DoorState. The number of signal rows stays 3, so
        // their texts must change even though no row is added or removed.
        QCOMPARE(childColumn(model, 2, TTraceModel::ColData).constLast(), QStringLiteral("7 %"));
        // A short frame of the key: fewer signal rows, told to the view in order.
        list.Add(frame(0x200, {0x00, 0x10}, 5000), dirReceived);
        form.UpdateView();
        QCOMPARE(childColumn(model, 2, TTraceModel::ColTime), QStringList{QStringLiteral("Speed")});
        // Asks through the view's own model, which must agree that two of the three rows are gone.
        QCOMPARE(form.vstMessages->model()->rowCount(model.index(2, 0)), 1);

        // The stop rebuilds the rows; the key opens again.
        form.MeasurementStopped();
        form.Rebuild();
        QVERIFY(form.vstMessages->isExpanded(model.index(2, 0)));
        // Closing must be remembered as well: the rebuild that reopened the key above may not open
        // it again.
        form.vstMessages->collapse(model.index(2, 0));
        form.Rebuild();
        QVERIFY(!form.vstMessages->isExpanded(model.index(2, 0)));
    }

    void timeDisplayModes()
    {
        TMessageList list;
        // The list counts its start time in microseconds, while Qt gives milliseconds, hence the
        // factor 1000. It is built as local time, and the absolute texts below are expected in
        // local time too.
        list.SetStartTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 800)).toMSecsSinceEpoch() * 1000);
        TtraceForm form(list);
        list.Add(frame(0x100, {1}, 1500000), dirReceived);
        list.Add(frame(0x101, {1}, 1750250), dirReceived);
        form.Rebuild();
        TTraceModel &model = *form.Model();
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("1.750"));
        form.mnuTimeDelta->trigger();
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1.500000"));
        // The difference to the row before: 1750250 - 1500000 = 250250 microseconds. The first row
        // has none before it and shows its own time.
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("0.250250"));
        form.mnuTimeAbsolute->trigger();
        // The start at 05:06:07.800 plus 1.750250 seconds is 05:06:09.550250, shown to the
        // millisecond.
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("2026-03-04 05:06:09.550"));
        QCOMPARE(form.Settings().TimeDisplay, 2);
        TraceWindowSettings settings;
        // Default settings stand for relative time. Applying them must move the menu's check mark
        // and also change the texts of rows already shown.
        form.ApplySettings(settings);
        QVERIFY(form.mnuTimeRelative->isChecked());
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1.500"));
    }
};

// Makes the application object that the windows need and runs the private slots in the order they
// are declared. The include after it is required because a class with Q_OBJECT is defined in a
// .cpp file.
QTEST_MAIN(TraceSignalsTest)
#include "tracesignals_qtest.moc"
