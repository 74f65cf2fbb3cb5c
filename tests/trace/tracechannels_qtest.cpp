// SPDX-License-Identifier: GPL-3.0-or-later
// The trace of a log of several buses: a Channel column that shows only while
// the trace holds frames of more than one channel, one row per id and channel,
// sorting by channel name, and Find restricted to a channel.

#include "config/tracesettings.h"
#include "trace/findmsgunit.h"
#include "trace/messagelist.h"
#include "trace/tracemodel.h"
#include "trace/traceunit.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A candump log file of these lines.
QString writeLog(const QTemporaryDir &dir, const QString &name, const QByteArray &lines)
{
    // Names are joined to the temporary directory, and opening with WriteOnly empties an existing
    // file, so tests sharing one directory must pick different names unless they mean to
    // overwrite.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(lines);
    // The local QFile is destroyed on return, which flushes and closes it. A caller can therefore
    // load the path at once and find every line there.
    return path;
}

// Despite the name, these are five frames on four channels, one millisecond apart. Identifier 100
// comes twice on can0 with a can1 frame between them, which gives four pairs of identifier and
// channel. can10 comes before can2, so arrival order differs from the order in which people read
// the names.
const QByteArray TwoBuses = "(1.000000) can0 100#11\n"
                            "(1.001000) can1 100#22\n"
                            "(1.002000) can10 200#33\n"
                            "(1.003000) can0 100#44\n"
                            "(1.004000) can2 300#55\n";

QString cell(const TTraceModel &model, int row, int column)
{
    return model.index(row, column).data().toString();
}

// Reads a whole column from top to bottom, so one comparison covers both the number of rows and
// their order.
QStringList columnTexts(const TTraceModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.RowCount(); ++row)
        texts.append(cell(model, row, column));
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test. The slots share the temporary directory, so each
// writes logs under its own names; the directory is removed with the test object.
class TraceChannelsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void theColumnShowsOnlyForSeveralChannels()
    {
        // The list comes before the form because the form loads into it and reads from it. Locals
        // are destroyed in reverse order, so the list outlives the form.
        TMessageList list;
        TtraceForm form(list);
        QHeaderView *header = form.vstMessages->horizontalHeader();
        QVERIFY(header->isSectionHidden(TTraceModel::ColChannel));
        // The visual index is the place on the screen, which can differ from the logical column
        // number that the model uses.
        QCOMPARE(header->visualIndex(TTraceModel::ColChannel), 1); // next to Time
        QCOMPARE(form.Model()->headerData(TTraceModel::ColChannel, Qt::Horizontal).toString(), QStringLiteral("Channel"));

        const QString oneBus = writeLog(m_dir, QStringLiteral("one.log"), "(1.0) can0 100#11\n(1.1) can0 101#22\n");
        const QString twoBuses = writeLog(m_dir, QStringLiteral("two.log"), TwoBuses);
        // Both passes use the same form. The second one therefore starts with the column shown by
        // the two-bus log, and loading the one-bus log has to hide it again.
        for (bool scrolling : {false, true}) {
            form.SetScrolling(scrolling);
            QCOMPARE(form.LoadLog(oneBus), TtraceForm::LogResult::Done);
            form.Rebuild();
            QVERIFY(header->isSectionHidden(TTraceModel::ColChannel));
            QCOMPARE(form.LoadLog(twoBuses), TtraceForm::LogResult::Done);
            form.Rebuild();
            QVERIFY(!header->isSectionHidden(TTraceModel::ColChannel));
            // QHeaderView gives a hidden section the size 0, so the width can be compared only
            // once the column is shown.
            QCOMPARE(header->sectionSize(TTraceModel::ColChannel),
                     TraceWindowSettings::DefaultColumnWidths[TTraceModel::ColChannel]);
            // A failed load leaves the trace as it was.
            QCOMPARE(form.LoadLog(m_dir.filePath(QStringLiteral("missing.log"))), TtraceForm::LogResult::Failed);
            form.Rebuild();
            QVERIFY(!header->isSectionHidden(TTraceModel::ColChannel));
        }
        // A new measurement starts with an empty list on one interface.
        list.Clear();
        // No Rebuild follows here: the start of the measurement must itself hide the column for
        // the emptied list.
        form.MeasurementStarted();
        QVERIFY(header->isSectionHidden(TTraceModel::ColChannel));
        form.MeasurementStopped();
    }

    void perIdentifierRowsAreKeyedByIdAndChannel()
    {
        TMessageList list;
        TtraceForm form(list);
        QCOMPARE(form.LoadLog(writeLog(m_dir, QStringLiteral("keys.log"), TwoBuses)), TtraceForm::LogResult::Done);
        form.Rebuild();
        const TTraceModel &model = *form.Model();
        // Five frames make four rows, because the two frames of 100 on can0 share a key.
        QCOMPARE(model.RowCount(), 4);
        // Sorted by ID; the rows of one id in the order their keys came.
        QCOMPARE(columnTexts(model, TTraceModel::ColId),
                 (QStringList{QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300")}));
        QCOMPARE(columnTexts(model, TTraceModel::ColChannel),
                 (QStringList{QStringLiteral("can0"), QStringLiteral("can1"), QStringLiteral("can10"), QStringLiteral("can2")}));
        // The row holds the newest frame of its key, so it shows 44 and not 11. Data text ends
        // with a space, hence the trimming.
        QCOMPARE(columnTexts(model, TTraceModel::ColData).first().trimmed(), QStringLiteral("44"));
        QCOMPARE(columnTexts(model, TTraceModel::ColCount),
                 (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
        // From 1.000000 to 1.003000 is 3 ms. If the channel were not part of the key, the can1
        // frame at 1.001000 would be the previous one and the cell would show 2.
        QCOMPARE(cell(model, 0, TTraceModel::ColCycleTime), QStringLiteral("3")); // can0's own previous 100

        // By channel as people read the names: can2 before can10.
        Q_EMIT form.vstMessages->horizontalHeader()->sectionClicked(TTraceModel::ColChannel);
        QCOMPARE(form.Model()->SortColumn(), int(TTraceModel::ColChannel));
        const QStringList ascending{QStringLiteral("can0"), QStringLiteral("can1"), QStringLiteral("can2"),
                                    QStringLiteral("can10")};
        QStringList shown = columnTexts(model, TTraceModel::ColChannel);
        // A header click may leave either direction in force. The four names are distinct, so a
        // descending result is exactly the ascending list reversed.
        if (model.SortOrder() == Qt::DescendingOrder)
            std::reverse(shown.begin(), shown.end());
        QCOMPARE(shown, ascending);

        // Scrolling shows every frame with its channel.
        form.SetScrolling(true);
        QCOMPARE(columnTexts(model, TTraceModel::ColChannel).size(), 5);
        // Sorting by time replaces the channel order chosen above, so the expected names are
        // simply those of the log lines in turn.
        form.Model()->sort(TTraceModel::ColTime, Qt::AscendingOrder);
        QCOMPARE(columnTexts(model, TTraceModel::ColChannel),
                 (QStringList{QStringLiteral("can0"), QStringLiteral("can1"), QStringLiteral("can10"),
                              QStringLiteral("can0"), QStringLiteral("can2")}));
    }

    void findChoosesAChannelWhenThereAreSeveral()
    {
        TMessageList list;
        TtraceForm form(list);
        QCOMPARE(form.LoadLog(writeLog(m_dir, QStringLiteral("find.log"), TwoBuses)), TtraceForm::LogResult::Done);
        form.Rebuild();
        QStringList offered;
        int choose = -1; // the combo's entry to pick
        bool choiceShown = false;
        // Takes the place of the modal dialog: it fills in the fields and returns true as if the
        // user had accepted, so Find runs on without waiting for input.
        form.runFindDialog = [&](TFindMsgDialog &dialog) {
            offered.clear();
            for (int i = 0; i < dialog.cbbChannel->count(); ++i)
                offered.append(dialog.cbbChannel->itemText(i));
            // The dialog itself is not shown here, so isVisible would be false for its children.
            // isVisibleTo tells whether the combo would appear once the dialog did.
            choiceShown = dialog.cbbChannel->isVisibleTo(&dialog) && dialog.lblChannel->buddy() == dialog.cbbChannel;
            dialog.EdtID->setText(QStringLiteral("100"));
            if (choose >= 0)
                dialog.cbbChannel->setCurrentIndex(choose);
            return true;
        };
        QVERIFY(form.Find());
        QVERIFY(choiceShown);
        QCOMPARE(offered, (QStringList{QStringLiteral("Any channel"), QStringLiteral("can0"), QStringLiteral("can1"),
                                       QStringLiteral("can10"), QStringLiteral("can2")}));
        QCOMPARE(form.FindChannel(), int(TTraceModel::AnyChannel));
        QCOMPARE(form.vstMessages->currentIndex().row(), 0);
        form.FindNext(false);
        QCOMPARE(form.vstMessages->currentIndex().row(), 1);

        choose = 2; // can1
        QVERIFY(form.Find());
        // The criterion is the list's own number for can1, not the combo index 2, which also
        // counts the "Any channel" entry.
        QCOMPARE(form.FindChannel(), int(list.Channel("can1")));
        QCOMPARE(form.vstMessages->currentIndex().row(), 1);
        form.FindNext(false); // wraps round to the same row: no other 100 on can1
        QCOMPARE(form.vstMessages->currentIndex().row(), 1);

        // One channel: no choice, any channel.
        QCOMPARE(form.LoadLog(writeLog(m_dir, QStringLiteral("one2.log"), "(1.0) can0 100#11\n")), TtraceForm::LogResult::Done);
        form.Rebuild();
        form.runFindDialog = [&](TFindMsgDialog &dialog) {
            choiceShown = dialog.cbbChannel->isVisibleTo(&dialog);
            dialog.EdtID->setText(QStringLiteral("100"));
            return true;
        };
        QVERIFY(form.Find());
        QVERIFY(!choiceShown);
        // The search for can1 must not linger: with one channel left, the criterion falls back to
        // any channel.
        QCOMPARE(form.FindChannel(), int(TTraceModel::AnyChannel));
        QCOMPARE(form.vstMessages->currentIndex().row(), 0);
    }

    void theWidthIsKeptWhileTheColumnIsHidden()
    {
        TMessageList list;
        TtraceForm form(list);
        QCOMPARE(form.Settings(), TraceWindowSettings());
        TraceWindowSettings settings;
        settings.ColumnWidths[TTraceModel::ColChannel] = 111;
        form.ApplySettings(settings);
        // The column is hidden now, so its width has to come from a remembered value and not from
        // the header.
        QCOMPARE(form.Settings(), settings);
        int modified = 0;
        connect(&form, &TtraceForm::configModified, this, [&] { ++modified; });
        QCOMPARE(form.LoadLog(writeLog(m_dir, QStringLiteral("width.log"), TwoBuses)), TtraceForm::LogResult::Done);
        form.Rebuild();
        QHeaderView *header = form.vstMessages->horizontalHeader();
        QCOMPARE(header->sectionSize(TTraceModel::ColChannel), 111);
        QCOMPARE(modified, 0); // showing the column changes no configuration
        // Stands for the user dragging the divider, which does count as a change of the
        // configuration.
        header->resizeSection(TTraceModel::ColChannel, 90);
        QCOMPARE(modified, 1);
        list.Clear();
        form.ClearAll();
        QVERIFY(header->isSectionHidden(TTraceModel::ColChannel));
        // The dragged width of 90 has replaced the 111 and outlasts the hiding of the column.
        QCOMPARE(form.Settings().ColumnWidths[TTraceModel::ColChannel], 90);
    }
};

// Supplies main with a QApplication, which the widgets need.
QTEST_MAIN(TraceChannelsTest)
#include "tracechannels_qtest.moc"
