// SPDX-License-Identifier: GPL-3.0-or-later
// The Signals window: the filter box narrows the grid as the user types, Clear
// empties it, header clicks sort it, and Plot hands the selected signals on
// only once a plot window takes them.

#include "signals/signaldatabases.h"
#include "signals/signalsunit.h"
#include "signals/signalwatch.h"
#include "signals/signalwatchmodel.h"
#include "support/accessiblenames.h"
#include "trace/messagelist.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

class SignalsWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filterSortClearAndPlot()
    {
        TSignalDatabases databases;
        databases.Load({QStringLiteral(TEST_DATA_DIR "/vehicle.dbc")}, {});
        TMessageList list;
        TSignalWatchModel model;
        TSignalWatch watch(list, databases, model);
        TSignalsForm form(model);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TCanMsg msg;
        msg.id = 0x200;
        msg.dlc = 4;
        msg.data[0] = 0x12, msg.data[1] = 0x34, msg.data[2] = 0x01, msg.data[3] = 0x01;
        list.Add(msg, dirReceived);
        msg.id = 0x100;
        msg.dlc = 8;
        list.Add(msg, dirReceived);
        watch.Update();
        QCOMPARE(model.rowCount(), 6);

        QTest::keyClicks(form.edtFilter, QStringLiteral("door"));
        QCOMPARE(model.rowCount(), 1);
        // The clear button the text shows has a name a screen reader reads.
        QVERIFY2(unnamedControls(&form).isEmpty(), qPrintable(unnamedControls(&form).join(u' ')));
        QCOMPARE(model.CellText(0, TSignalWatchModel::ColSignal), QStringLiteral("DoorState"));
        form.edtFilter->clear();
        QCOMPARE(model.rowCount(), 6);

        // A header click sorts by that column.
        QTest::mouseClick(form.vstSignals->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(form.vstSignals->horizontalHeader()->sectionViewportPosition(TSignalWatchModel::ColSignal) + 5, 5));
        QCOMPARE(model.SortColumn(), int(TSignalWatchModel::ColSignal));
        QCOMPARE(model.CellText(0, TSignalWatchModel::ColSignal), QStringLiteral("CoolantTemp"));

        // Plot: nothing until a plot window takes the signals.
        QSignalSpy plot(&form, &TSignalsForm::plotRequested);
        form.vstSignals->selectRow(0);
        QVERIFY(!form.mnuPlot->isVisible());
        form.mnuPlot->trigger();
        QCOMPARE(plot.count(), 0);
        form.SetPlotAvailable(true);
        form.mnuPlot->trigger();
        QCOMPARE(plot.count(), 1);
        QCOMPARE(plot.at(0).at(0).value<QList<quint64>>(), QList<quint64>{model.KeyOfRow(0)});

        form.btnClear->click();
        QCOMPARE(model.rowCount(), 0);
        watch.Update(); // what was cleared does not come back
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(SignalsWindowTest)
#include "signalswindow_qtest.moc"
