// SPDX-License-Identifier: GPL-3.0-or-later
// The output window (enabling, clipboard texts, cut, save) and the about box.

#include "main/aboutunit.h"
#include "main/outputlistunit.h"
#include "main/outputunit.h"
#include "main/version.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

// Drives a real output form, its list view and the about dialog through their public members and
// checks what a user would meet: command states, selection, clipboard, saved file and key
// handling. Qt Test calls the private slots one by one, and a slot with a matching _data function
// runs once per table row. The slots share no members and build their own widgets, so their order
// does not matter; the system clipboard alone outlives a test, which is why tests that compare its
// text put it into a known state first. The static helpers fill the form, select rows and read the
// lines back.
class OutputWindowTest : public QObject {
    Q_OBJECT

private:
    // True only when all eight commands are enabled, so a false result may mean that just one of
    // them is off. Tests that expect everything off therefore also look at single commands. A
    // mismatch between menu and buttons is only logged; the result is then false.
    static bool commandsEnabled(const TOutputForm &form)
    {
        const bool items = form.mnuCut->isEnabled() && form.mnuCopy->isEnabled() && form.mnuSave->isEnabled()
                           && form.mnuClear->isEnabled();
        const bool buttons = form.btnCut->isEnabled() && form.btnCopy->isEnabled() && form.btnSave->isEnabled()
                             && form.btnClear->isEnabled();
        if (items != buttons)
            qWarning("menu items and buttons disagree");
        return items && buttons;
    }

    static void fill(TOutputForm &form, const QStringList &lines)
    {
        for (const QString &line : lines)
            form.OutputLines().Add(line);
        // Without the flush the model would still report its old row count, and selecting or
        // measuring rows right after filling would find nothing.
        form.FlushLines(); // the list learns of new lines in batches
    }

    // Adds rows to the selection without clearing it or moving the current row. Call it after
    // fill(), because the indexes must exist in the model; an empty list leaves the selection as
    // it is.
    static void select(TOutputForm &form, const QList<int> &rows)
    {
        QItemSelectionModel *selection = form.mmoOutput->selectionModel();
        for (int row : rows)
            selection->select(form.mmoOutput->model()->index(row, 0), QItemSelectionModel::Select);
    }

    static QStringList lines(const TOutputForm &form)
    {
        // The cast only lets callers holding a const form reach the accessor; nothing is changed
        // through it.
        return const_cast<TOutputForm &>(form).OutputLines().lines();
    }

private Q_SLOTS:
    void commandsAreEnabledExactlyWhileLinesExist()
    {
        TOutputForm form;
        QVERIFY(form.OutputEmpty());
        QVERIFY(!commandsEnabled(form));
        QVERIFY(!form.mnuCut->isEnabled());
        fill(form, {QStringLiteral("first")});
        QVERIFY(!form.OutputEmpty());
        QVERIFY(commandsEnabled(form));
        // Goes through the menu action rather than ClearOutput(), so the wiring of the command is
        // covered too. The row count below must drop to 0 without a further flush.
        form.mnuClear->trigger();
        QVERIFY(form.OutputEmpty());
        QVERIFY(!form.mnuCopy->isEnabled() && !form.btnSave->isEnabled());
        QCOMPARE(form.mmoOutput->model()->rowCount(), 0);
    }

    // A line longer than the window is shown whole, reached by the horizontal scroll bar.
    void longLinesScrollInsteadOfBeingCut()
    {
        TOutputForm form;
        form.resize(300, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // 16 characters of prefix, 200 of filler and 3 at the end make 219, far more than a window
        // 300 pixels wide can show.
        const QString longLine = QStringLiteral("[Error] (12:5): ") + QString(200, QLatin1Char('x')) + QStringLiteral("END");
        fill(form, {QStringLiteral("short"), longLine, QStringLiteral("short again")});
        QCoreApplication::processEvents();

        QAbstractItemView *view = form.mmoOutput;
        QCOMPARE(view->textElideMode(), Qt::ElideNone);
        const int textWidth = view->fontMetrics().horizontalAdvance(longLine);
        QVERIFY2(view->visualRect(view->model()->index(1, 0)).width() >= textWidth, "the row holds the whole line");
        QScrollBar *bar = view->horizontalScrollBar();
        QVERIFY(bar->isVisible());
        // The maximum is the content width minus the viewport width, so the sum is the full
        // scrollable width. With a text of 1500 pixels and a viewport of 280, the bar must reach
        // at least 1220.
        QVERIFY(bar->maximum() + view->viewport()->width() >= textWidth);

        form.ClearOutput();
        fill(form, {QStringLiteral("short")});
        QCoreApplication::processEvents();
        QCOMPARE(bar->maximum(), 0); // narrow lines again: no scroll bar needed
    }

    void contextMenuInOrder()
    {
        TOutputForm form;
        QStringList captions;
        for (const QAction *action : form.PopupMenuOutput->actions())
            captions.append(action->isSeparator() ? QStringLiteral("|") : action->text());
        QCOMPARE(captions.join(QLatin1Char(' ')), QStringLiteral("Cut Copy | Save As... | Clear"));
        QCOMPARE(form.mnuCut->statusTip(), QStringLiteral("Cut the output window contents to the clipboard"));
        QCOMPARE(form.mnuSave->statusTip(), QStringLiteral("Save the contents of the output window to a file"));
        // isHidden() reports explicit hiding, so the check means something even though the form
        // itself is not shown.
        QVERIFY(form.tbEdit->isHidden());
    }

    void copyPutsLinesOnTheClipboard_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("clipboard");
        // Every line ends with CR LF, the last one included.
        QTest::newRow("no selection: every line") << QList<int>{} << QStringLiteral("one\r\ntwo\r\nthree\r\n");
        QTest::newRow("one selected line") << QList<int>{1} << QStringLiteral("two\r\n");
        // Row 2 is selected before row 0, yet the text must follow the line order and not the
        // order of selecting.
        QTest::newRow("selection in line order") << QList<int>{2, 0} << QStringLiteral("one\r\nthree\r\n");
    }

    void copyPutsLinesOnTheClipboard()
    {
        QFETCH(QList<int>, selected);
        TOutputForm form;
        fill(form, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        select(form, selected);
        // A known text makes a copy that does nothing fail the comparison instead of passing on
        // leftovers from an earlier row.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        form.mnuCopy->trigger();
        QTEST(QApplication::clipboard()->text(), "clipboard");
        QCOMPARE(lines(form).size(), 3);
    }

    void rightClickLeavesTheSelectionAlone()
    {
        TOutputForm form;
        fill(form, {QStringLiteral("one"), QStringLiteral("two")});
        form.resize(300, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect second = form.mmoOutput->visualRect(form.mmoOutput->model()->index(1, 0));
        // The click goes to the viewport because visualRect() gives viewport coordinates. With
        // nothing selected afterwards, the copy below must take both lines and not just the
        // clicked one.
        QTest::mouseClick(form.mmoOutput->viewport(), Qt::RightButton, {}, second.center());
        QVERIFY(!form.mmoOutput->selectionModel()->hasSelection());
        QApplication::clipboard()->clear();
        form.mnuCopy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one\r\ntwo\r\n"));
        form.PopupMenuOutput->close();
    }

    // The list lays out nothing per line: where a row stands follows from its
    // number, at the first line and at the millionth.
    void rowsOfAMillionLinesStandWhereTheirNumberSays()
    {
        TOutputForm form;
        form.resize(400, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (int i = 0; i < 1000000; ++i)
            form.OutputLines().Add(QStringLiteral("line"));
        // No event loop has run since the first Add(), so the model is still empty; QTRY_COMPARE
        // then processes events until the batch has arrived.
        QCOMPARE(form.mmoOutput->model()->rowCount(), 0); // not yet: the batch reaches the list later
        QTRY_COMPARE(form.mmoOutput->model()->rowCount(), 1000000);
        TOutputLineView *view = form.mmoOutput;
        const QModelIndex last = view->model()->index(999999, 0);
        const QRect rect = view->visualRect(last);
        QVERIFY(view->viewport()->rect().contains(rect)); // scrolled to the newest line
        QCOMPARE(view->indexAt(rect.center()), last);
        // Scrolling is counted in pixels. With rows 16 pixels high and a viewport of 200, the
        // maximum must be 16000000 - 200 = 15999800.
        QCOMPARE(view->verticalScrollBar()->maximum() + view->viewport()->height(), 1000000 * view->RowHeight());
    }

    // Mouse and keys select lines as in a list; Ctrl+C in the list copies them
    // even where the window has a short-cut of its own on the same keys.
    void keysAndMouseSelectAndCopyLines()
    {
        QWidget window;
        auto *form = new TOutputForm(&window);
        auto *next = new QPushButton(QStringLiteral("Next"), &window);
        next->move(0, 310);
        window.resize(400, 340);
        form->resize(400, 300);
        // A rival for Ctrl+C: if the window took the key, the spy would count a trigger and the
        // clipboard would keep its old text.
        QAction windowCopy(&window);
        windowCopy.setShortcut(QKeySequence::Copy);
        window.addAction(&windowCopy);
        QSignalSpy windowCopies(&windowCopy, &QAction::triggered);
        window.show();
        window.activateWindow();
        // Key focus and short-cuts depend on the window being active, so the keys must wait for
        // it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QStringList all;
        for (int i = 0; i < 40; ++i)
            all.append(QStringLiteral("line %1").arg(i));
        fill(*form, all);
        TOutputLineView *view = form->mmoOutput;
        view->setFocus();
        // Computed anew at each call, since a row's rectangle moves with scrolling.
        auto rowCenter = [&](int row) { return view->visualRect(view->model()->index(row, 0)).center(); };
        // New lines scroll the list to its end; rows 2 and 4 must be back in view before they can
        // be clicked.
        view->scrollToTop();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCenter(4));
        QCOMPARE(form->ClipboardText(), QStringLiteral("line 2\r\nline 3\r\nline 4\r\n"));
        // Shift keeps row 2 as the anchor and moves the current row from 4 to 5, so the range
        // grows by one line.
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(form->ClipboardText(), QStringLiteral("line 2\r\nline 3\r\nline 4\r\nline 5\r\n"));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line 2\r\nline 3\r\nline 4\r\nline 5\r\n"));
        QCOMPARE(windowCopies.count(), 0);
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), 39);
        QVERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view->selectionModel()->selectedRows().size(), 40);
        QTest::keyClick(view, Qt::Key_Tab); // Tab leaves the list
        QVERIFY(next->hasFocus());
    }

    void copyOfAnEmptyWindowLeavesTheClipboard()
    {
        TOutputForm form;
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // The handlers are called directly because the commands are disabled in an empty form, and
        // trigger() on a disabled action would do nothing.
        form.btnCopyClick();
        form.btnCutClick();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void cutRemovesWhatItCopied_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("no selection empties the window") << QList<int>{} << QStringList{};
        // Rows 1, 2 and 4 are b, c and e. The numbers refer to the list before the cut: removing 1
        // and then 2 without adjusting would take b and d instead.
        QTest::newRow("selected lines only") << QList<int>{1, 2, 4}
                                             << QStringList{QStringLiteral("a"), QStringLiteral("d")};
    }

    void cutRemovesWhatItCopied()
    {
        QFETCH(QList<int>, selected);
        TOutputForm form;
        const QStringList all{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                              QStringLiteral("e")};
        fill(form, all);
        select(form, selected);
        form.mnuCut->trigger();
        QTEST(lines(form), "left");
        // No flush in between: the model must follow the removal at once.
        QCOMPARE(form.mmoOutput->model()->rowCount(), int(lines(form).size()));
        QCOMPARE(form.OutputEmpty(), lines(form).isEmpty());
        QVERIFY(QApplication::clipboard()->text().endsWith(QStringLiteral("\r\n")));
    }

    void saveWritesEveryLine()
    {
        QTemporaryDir dir;
        TOutputForm form;
        fill(form, {QStringLiteral("Start of measurement at 10:00:00."), QStringLiteral("\u00e4\u00f6")});
        const QString file = dir.filePath(QStringLiteral("out.txt"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // 41 bytes against the 39 of the new content, so a save that did not truncate the file
        // would leave a tail behind.
        old.write("an older and longer content that must go\n");
        old.close();
        form.SaveToFile(file);
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Read without text translation, so this also fixes UTF-8 and bare LF line ends, unlike
        // the CR LF of the clipboard.
        QCOMPARE(QString::fromUtf8(saved.readAll()),
                 QStringLiteral("Start of measurement at 10:00:00.\n\u00e4\u00f6\n"));
        // A file that cannot be written is an error for the general error report.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.SaveToFile(dir.filePath(QStringLiteral("no/dir/x.txt"))));
        // Neither the successful save nor the failed one may drop lines from the window.
        QCOMPARE(lines(form).size(), 2);
    }

    void closeButtonAsksOnlyWhenDocked()
    {
        // Having a parent is what makes the difference here: without one, the close button emits
        // no request; inside a panel it emits exactly one.
        TOutputForm floating;
        QSignalSpy floatingSpy(&floating, &TOutputForm::closeRequested);
        floating.btnCloseClick();
        QCOMPARE(floatingSpy.count(), 0);

        QWidget panel;
        auto *docked = new TOutputForm(&panel);
        QSignalSpy dockedSpy(docked, &TOutputForm::closeRequested);
        docked->btnCloseClick();
        QCOMPARE(dockedSpy.count(), 1);
    }

    void versionTexts()
    {
        // The number recurs in the texts below and in aboutBox(), so a new version means changing
        // them together.
        QCOMPARE(GetVersionNumber(), QStringLiteral("1.00"));
        QCOMPARE(GetVersionText(), QStringLiteral("Trelvano version 1.00"));
        QCOMPARE(GetVersionText(QStringLiteral("Quillotra")), QStringLiteral("Quillotra version 1.00"));
        QCOMPARE(GetWelcomeText(), QStringLiteral("Welcome to Trelvano version 1.00."));
    }

    void aboutBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // The casts match the int columns; QTest requires the streamed type to be exactly that of
        // the column.
        QTest::newRow("Enter closes with OK") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Escape closes with Cancel") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    void aboutBox()
    {
        QFETCH(int, key);
        TAboutDialog box(nullptr);
        box.Setup(QStringLiteral("Trelvano"));
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        QCOMPARE(box.lblVersion->text(), QStringLiteral("Trelvano version 1.00"));
        QVERIFY(box.lblVersion->font().bold());
        QVERIFY(box.lblBuildInfo1->isHidden());
        // The licence stands beside the copyright.
        QVERIFY2(box.lblNotice->text().contains(QStringLiteral("GNU General Public License, version 3 or later")),
                 qPrintable(box.lblNotice->text()));
        QCOMPARE(box.btnClose->text(), QStringLiteral("Close"));
        // show() returns at once where exec() would block. The key is then sent straight to the
        // dialog, so it needs no focus and the result is set when sendEvent() returns.
        box.show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&box, &press);
        QTEST(box.result(), "result");
        // Rejected is 0, which is also the result of a dialog still open, so only this check
        // proves that Escape closed it.
        QVERIFY(!box.isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets and the clipboard need. The moc include
// has to follow because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(OutputWindowTest)
#include "outputwindow_qtest.moc"
