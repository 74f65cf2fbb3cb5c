// SPDX-License-Identifier: GPL-3.0-or-later
// The filter dialog: the identifier field's rules, the rows with their ticks
// and order, adding and removing rows, the keys, and what comes back on OK.

#include "filters/filterconfigunit.h"
#include "filters/filteridlist.h"
#include "filters/messagefilter.h"

#include <QCheckBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

// Drives the filter dialog through its public methods, its widgets and real key events, then reads
// the result back through GetId. Each test builds its own dialog, so none depends on what another
// left behind. The static helpers fill the dialog and turn its rows into short strings, which lets
// one comparison cover order, ticks and the extended mark. They are kept out of the slots section
// because Qt Test runs private slots as tests, with a slot ending in _data supplying the rows for
// the test of the same name.
class FilterConfigDialogTest : public QObject {
    Q_OBJECT

private:
    // "100", "300x" with a "+" for a ticked row, in the dialog's order.
    static QStringList rows(const TFilterConfigDialog &dialog)
    {
        QStringList texts;
        for (int n = 0; n < dialog.GetIdCount(); ++n) {
            uint32_t id = 0;
            bool checked = false, ext = false;
            // GetId yields the tick before the extended mark, while AddId takes the extended mark
            // before the tick.
            dialog.GetId(n, id, checked, ext);
            texts.append((checked ? QStringLiteral("+") : QString()) + QString::number(id, 16).toUpper()
                         + (ext ? QStringLiteral("x") : QString()));
        }
        return texts;
    }

    // The identifiers the explorer would take on OK: the ticked rows.
    static QStringList ticked(const TFilterConfigDialog &dialog)
    {
        // Hex digits and the "x" never contain a plus, so this keeps exactly the ticked rows.
        return rows(dialog).filter(QStringLiteral("+"));
    }

    // The dialog as the explorer opens it for a filter {100, 200} while the
    // trace holds 200, 300 and 300x.
    static void fillAsExplorer(TFilterConfigDialog &dialog)
    {
        dialog.SetFilterName(QStringLiteral("Engine"));
        dialog.SetFilterType(ftPass);
        dialog.AddId(0x100, false, true);
        dialog.AddId(0x200, false, true);
        // 200 is already there and ticked. Adding it again as an unticked candidate must neither
        // create a second row nor remove the tick.
        dialog.AddId(0x200, false, false);
        dialog.AddId(0x300, false, false);
        // The same number as the row before, but extended, which makes it a separate identifier
        // with its own row.
        dialog.AddId(0x300, true, false);
    }

    // The row is the position before the change. Ticking can move the row, so a caller must not
    // reuse the number afterwards.
    static void tick(TFilterConfigDialog &dialog, int row, bool checked)
    {
        dialog.idList().setData(dialog.idList().index(row, 0), checked ? Qt::Checked : Qt::Unchecked,
                                Qt::CheckStateRole);
    }

    // Sends one key event per character, so the field's rules apply after each one, unlike
    // setText, which replaces the whole text at once. Only Latin-1 characters can be typed this
    // way.
    static void typeKeys(QWidget *widget, const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(widget, c.toLatin1());
    }

private Q_SLOTS:
    void controlsAndTexts()
    {
        TFilterConfigDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit message filter"));
        QCOMPARE(dialog.property("helpKeyword").toString(), QStringLiteral("HTML/Messagefilters.html"));
        QCOMPARE(dialog.rdbTypePass->text(), QStringLiteral("Pass filter"));
        QCOMPARE(dialog.rdbTypeStop->text(), QStringLiteral("Stop filter"));
        QCOMPARE(dialog.lblEdtID->text(), QStringLiteral("Identifier (hex):"));
        QCOMPARE(dialog.ChbExtID->text(), QStringLiteral("Extended identifier (29-bit)"));
        QCOMPARE(dialog.btnAdd->text(), QStringLiteral("<< Add"));
        QCOMPARE(dialog.btnRemove->text(), QStringLiteral(">> Remove"));
        QCOMPARE(dialog.idList().headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
        QCOMPARE(dialog.EdtID->maxLength(), 8);
        // Works on a dialog that was never shown, as focusWidget() also reports the child that
        // would get the focus.
        QCOMPARE(dialog.focusWidget(), dialog.btnOK);
        // Walks the whole widget tree. Unnamed widgets and those with Qt's internal "qt_" prefix
        // are skipped; any other control needs an accessible name for screen readers.
        for (QWidget *control : dialog.findChildren<QWidget *>()) {
            const QString name = control->objectName();
            if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(name));
        }
    }

    void filterType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<int>("result");
        QTest::newRow("pass") << 1 << true << 1;
        QTest::newRow("stop") << 0 << false << 0;
        QTest::newRow("any other value is a stop filter") << 7 << false << 0;
    }

    void filterType()
    {
        QFETCH(int, type);
        TFilterConfigDialog dialog;
        dialog.SetFilterType(type);
        QTEST(dialog.rdbTypePass->isChecked(), "pass");
        // Reads the type back from the dialog, so the unknown value 7 must return as 0 and not as
        // 7.
        QTEST(int(dialog.GetFilterType()), "result");
    }

    void identifierField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("extended");
        QTest::newRow("standard") << "7FF" << "7FF" << false;
        // 7FF is the largest 11-bit identifier, so 800 is the first that needs the extended form.
        QTest::newRow("800 ticks extended") << "800" << "800" << true;
        QTest::newRow("lower case becomes upper case") << "abc" << "ABC" << true;
        // Only the 1 and the 2 are hex digits; the rest leaves no trace in the field.
        QTest::newRow("other characters are refused") << "1g-x2 z" << "12" << false;
        QTest::newRow("largest extended identifier") << "1FFFFFFF" << "1FFFFFFF" << true;
        // One above the largest 29-bit value. It is replaced by the maximum; masking off the upper
        // bits would give 0 instead.
        QTest::newRow("above 29 bits is cut back") << "20000000" << "1FFFFFFF" << true;
        QTest::newRow("eight F") << "FFFFFFFF" << "1FFFFFFF" << true;
        // The ninth key is dropped, and the remaining 12345678 is still below 1FFFFFFF.
        QTest::newRow("at most eight characters") << "123456789" << "12345678" << true;
    }

    void identifierField()
    {
        QFETCH(QString, typed);
        TFilterConfigDialog dialog;
        dialog.show();
        // The keys are sent to the visible dialog, as they would be in use.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.EdtID->setFocus();
        typeKeys(dialog.EdtID, typed);
        QTEST(dialog.EdtID->text(), "shown");
        QTEST(dialog.ChbExtID->isChecked(), "extended");
    }

    void pastedTextThatIsNoNumberBecomesZero()
    {
        TFilterConfigDialog dialog;
        // setText does not go through the key filter, so the field has to deal with text that
        // typing could never produce.
        dialog.EdtID->setText(QStringLiteral("xyz"));
        QCOMPARE(dialog.EdtID->text(), QStringLiteral("0"));
        // The sign is not simply dropped: the result is 0, not 5.
        dialog.EdtID->setText(QStringLiteral("-5"));
        QCOMPARE(dialog.EdtID->text(), QStringLiteral("0"));
        // The field never unticks the box by itself.
        dialog.ChbExtID->setChecked(true);
        dialog.EdtID->setText(QStringLiteral("5"));
        QVERIFY(dialog.ChbExtID->isChecked());
    }

    void theFiltersIdentifiersComeFirstThenTheTracesCandidates()
    {
        TFilterConfigDialog dialog;
        fillAsExplorer(dialog);
        QCOMPARE(rows(dialog), (QStringList{"+100", "+200", "300", "300x"}));
        QCOMPARE(ticked(dialog), (QStringList{"+100", "+200"}));
        QCOMPARE(dialog.GetFilterName(), QStringLiteral("Engine"));
        uint32_t id = 1;
        bool checked = true, ext = true;
        // Four rows make 0 to 3 the valid range. Just outside it on either side GetId returns
        // false and leaves id at the 1 it was given.
        QVERIFY(!dialog.GetId(4, id, checked, ext));
        QVERIFY(!dialog.GetId(-1, id, checked, ext));
        QCOMPARE(id, 1u);
    }

    void tickingACandidateMakesItAnIdentifier()
    {
        TFilterConfigDialog dialog;
        fillAsExplorer(dialog);
        // Row 2 is the standard 300. The extended 300x below it must stay unticked.
        tick(dialog, 2, true);
        QCOMPARE(rows(dialog), (QStringList{"+100", "+200", "+300", "300x"}));
    }

    void untickingKeepsTheRow()
    {
        TFilterConfigDialog dialog;
        fillAsExplorer(dialog);
        tick(dialog, 0, false);
        // Without its tick, 100 leaves the ticked group and is sorted in among the candidates,
        // before 300.
        QCOMPARE(rows(dialog), (QStringList{"+200", "100", "300", "300x"}));
        QCOMPARE(ticked(dialog), QStringList{"+200"});
    }

    void untickingOneOfSeveralSelectedRowsUnticksThemAll()
    {
        TFilterConfigDialog dialog;
        for (uint32_t id : {0x10u, 0x20u, 0x30u, 0x40u})
            dialog.AddId(id, false, true);
        // The selected rows 0, 1 and 3 hold 10, 20 and 40. Unticking row 1 unticks all three, so
        // 30 alone keeps its tick and moves to the top.
        QItemSelectionModel *selection = dialog.vstFilterIDs->selectionModel();
        for (int row : {0, 1, 3})
            selection->select(dialog.idList().index(row, 0), QItemSelectionModel::Select);
        tick(dialog, 1, false);
        QCOMPARE(rows(dialog), (QStringList{"+30", "10", "20", "40"}));
        // The selection followed its rows.
        QCOMPARE(selection->selectedRows().size(), 3);
        // Row 0 now holds 30, which was never selected; a selection tied to positions would still
        // include this row.
        QVERIFY(!selection->isRowSelected(0));
    }

    void tickingAnUnselectedRowSelectsOnlyIt()
    {
        TFilterConfigDialog dialog;
        for (uint32_t id : {0x10u, 0x20u, 0x30u})
            dialog.AddId(id, false, false);
        QItemSelectionModel *selection = dialog.vstFilterIDs->selectionModel();
        selection->select(dialog.idList().index(0, 0), QItemSelectionModel::Select);
        selection->select(dialog.idList().index(1, 0), QItemSelectionModel::Select);
        // Row 2 lies outside the selection, so the tick applies to 30 alone and the selection
        // changes to it. The row then moves to the top, which is why row 0 is checked as the
        // selected one.
        tick(dialog, 2, true);
        QCOMPARE(rows(dialog), (QStringList{"+30", "10", "20"}));
        QCOMPARE(selection->selectedRows().size(), 1);
        QVERIFY(selection->isRowSelected(0));
    }

    void addingACandidateTicksItsRow()
    {
        TFilterConfigDialog dialog;
        fillAsExplorer(dialog);
        dialog.EdtID->setText(QStringLiteral("300"));
        dialog.ChbExtID->setChecked(true);
        dialog.btnAddClick();
        // 300x was already a candidate, so Add ticks that row instead of making a fifth. Being
        // ticked, it now stands before the unticked 300.
        QCOMPARE(rows(dialog), (QStringList{"+100", "+200", "+300x", "300"}));
        const QModelIndexList selected = dialog.vstFilterIDs->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), 2);
    }

    void addWithAnEmptyFieldAddsNothing()
    {
        TFilterConfigDialog dialog;
        dialog.btnAddClick();
        QCOMPARE(dialog.GetIdCount(), 0);
        // Blanks cannot stay in the field: they read as no number.
        dialog.EdtID->setText(QStringLiteral("   "));
        QCOMPARE(dialog.EdtID->text(), QStringLiteral("0"));
    }

    void removeDeletesTheSelectedRows()
    {
        TFilterConfigDialog dialog;
        fillAsExplorer(dialog);
        QItemSelectionModel *selection = dialog.vstFilterIDs->selectionModel();
        // Rows 1 and 3 hold 200 and 300x. Both must go even though removing one of them shifts the
        // rows after it.
        selection->select(dialog.idList().index(1, 0), QItemSelectionModel::Select);
        selection->select(dialog.idList().index(3, 0), QItemSelectionModel::Select);
        dialog.btnRemoveClick();
        QCOMPARE(rows(dialog), (QStringList{"+100", "300"}));
    }

    void theFocusedRowFillsTheEntryFields()
    {
        TFilterConfigDialog dialog;
        fillAsExplorer(dialog);
        dialog.SelectId(0x300, true);
        QCOMPARE(dialog.EdtID->text(), QStringLiteral("300"));
        QVERIFY(dialog.ChbExtID->isChecked());
        // Moving to a standard identifier clears the box, which typing into the field never does.
        dialog.SelectId(0x100, false);
        QCOMPARE(dialog.EdtID->text(), QStringLiteral("100"));
        QVERIFY(!dialog.ChbExtID->isChecked());
    }

    void headerClickReversesTheOrderButTickedRowsStayFirst()
    {
        TFilterConfigDialog dialog;
        fillAsExplorer(dialog);
        dialog.AddId(0x50, false, false);
        dialog.vstFilterIDsHeaderClick(0);
        // Both groups are reversed by number, each within itself. 300 still stands before 300x, so
        // the order of standard and extended for equal numbers does not turn round.
        QCOMPARE(rows(dialog), (QStringList{"+200", "+100", "300", "300x", "50"}));
        dialog.vstFilterIDsHeaderClick(0);
        QCOMPARE(rows(dialog), (QStringList{"+100", "+200", "50", "300", "300x"}));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("rowCount");
        QTest::newRow("Enter in the name field confirms") << "edtFilterName" << int(Qt::Key_Return) << false << int(QDialog::Accepted) << 0;
        // The result column is a mere filler where the dialog stays open, because it is compared
        // only after closing.
        QTest::newRow("Enter in the identifier field adds") << "EdtID" << int(Qt::Key_Return) << true << 0 << 1;
        QTest::newRow("Enter on the extended box adds") << "ChbExtID" << int(Qt::Key_Enter) << true << 0 << 1;
        QTest::newRow("Enter on Cancel cancels") << "btnCancel" << int(Qt::Key_Return) << false << int(QDialog::Rejected) << 0;
        // Enter does not press the focused Add button: the dialog closes as accepted and no row is
        // added.
        QTest::newRow("Enter on Add confirms") << "btnAdd" << int(Qt::Key_Return) << false << int(QDialog::Accepted) << 0;
        QTest::newRow("Escape cancels") << "EdtID" << int(Qt::Key_Escape) << false << int(QDialog::Rejected) << 0;
    }

    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        TFilterConfigDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Filled in every case, so a row count of 0 proves that the key added nothing, not that
        // there was nothing to add.
        dialog.EdtID->setText(QStringLiteral("123"));
        auto *control = dialog.findChild<QWidget *>(focus);
        QVERIFY(control);
        control->setFocus();
        // Retries for a while, since the focus change may need the event loop to run before it
        // takes effect.
        QTRY_COMPARE(dialog.focusWidget(), control);
        QTest::keyClick(control, Qt::Key(key));
        QTEST(dialog.isVisible(), "open");
        QTEST(dialog.GetIdCount(), "rowCount");
        if (!dialog.isVisible())
            QTEST(dialog.result(), "result");
    }

    void deleteInTheListRemovesTheSelectedRows()
    {
        TFilterConfigDialog dialog;
        fillAsExplorer(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Delete works on the selection, so this also relies on SelectId selecting the row and not
        // only focusing it.
        dialog.SelectId(0x200, false);
        // Only the release is sent, so the list must act when the key comes up; acting on the
        // press would fail here.
        QTest::keyRelease(dialog.vstFilterIDs, Qt::Key_Delete);
        QCOMPARE(rows(dialog), (QStringList{"+100", "300", "300x"}));
    }

    void tenThousandIdentifiersAllComeBack()
    {
        TFilterConfigDialog dialog;
        // The extended identifiers are added from the largest down, in steps of 3, so the last one
        // added must come out first.
        for (uint32_t id = 0; id < 10000; ++id)
            dialog.AddId(0x1FFFFFFF - id * 3, true, true);
        for (uint32_t id = 0; id < 10000; ++id)
            dialog.AddId(id, false, false);
        QCOMPARE(dialog.GetIdCount(), 20000);
        QCOMPARE(ticked(dialog).size(), 10000);
        uint32_t id = 0;
        bool checked = false, ext = false;
        QVERIFY(dialog.GetId(0, id, checked, ext));
        // 9999 * 3 = 29997 below the maximum is the smallest extended identifier. The ticked group
        // comes first, so it stands in row 0 although the standard identifiers are smaller.
        QCOMPARE(id, 0x1FFFFFFFu - 9999 * 3);
        QVERIFY(checked && ext);
        // The last of the 20000 rows is the largest unticked candidate, 9999.
        QVERIFY(dialog.GetId(19999, id, checked, ext));
        QCOMPARE(id, 9999u);
        QVERIFY(!checked);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(FilterConfigDialogTest)
#include "filterconfig_qtest.moc"
