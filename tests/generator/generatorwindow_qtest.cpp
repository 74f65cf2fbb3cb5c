// SPDX-License-Identifier: GPL-3.0-or-later
// The generator window: cell texts, the message clipboard and its keys, the
// commands with their questions, the double click, sorting, the real period
// tool tip; and the message edit dialog's field checks and keys.

#include "can/candriver.h"
#include "generator/editmessageunit.h"
#include "generator/generator.h"
#include "generator/generatormodel.h"
#include "generator/generatorunit.h"
#include "timing/timemanager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Tests the generator window and its message edit dialog through their actions, cells, fields and
// key events. For the window tests a fresh generator, main window and form are built each time;
// the form answers questions and dialogs from what the test has prepared, and the driver records
// what would go out. A command changes the generator's list, which the test then reads directly or
// through the model's cells. The dialog tests load an entry, type or paste into the fields and
// check what these show. main runs both groups in one process and joins their results.
class RecordingDriver final : public TCanDriver {
public:
    // Connected from the start, so a test only has to hand the driver to the generator.
    RecordingDriver() : TCanDriver(hwLoopback, 1) { Connect(); }
    bool Transmit(const TCanMsg &msg) override
    {
        // The frame is recorded and reported as sent, whatever the state of the connection.
        sent.push_back(msg.id);
        return true;
    }
    bool TransmitFd(const TCanFdMsg &msg) override
    {
        // A CAN FD frame goes into both records, so the size of sent counts the frames of both
        // kinds.
        sent.push_back(msg.msg.id);
        sentFd.push_back(msg);
        return true;
    }
    // Ids in the order of sending.
    std::vector<uint32_t> sent;
    std::vector<TCanFdMsg> sentFd;
};

// A window whose questions and dialogs are answered by the test.
class TestGeneratorForm final : public TgeneratorForm {
public:
    using TgeneratorForm::TgeneratorForm;

    // The questions asked so far, in order, including those answered with no.
    QStringList questions;
    // Stays in force until the test changes it, so by default a question is confirmed.
    bool answer = true;
    // Counts the opened dialogs, cancelled ones too.
    int dialogs = 0;
    // Fills in the dialog; returns Accepted or Rejected. None: Rejected.
    std::function<int(TEditMessageDialog &)> onDialog;
    QList<bool> editingWhileOpen; // the edited entry's flag as the dialog saw it

protected:
    bool askQuestion(const QString &question) override
    {
        // No message box appears: the text is kept for the test and the prepared answer returned
        // at once.
        questions.append(question);
        return answer;
    }
    int execDialog(TEditMessageDialog &dialog) override
    {
        // The dialog is not run. The callback works on its fields directly, and what it returns
        // takes the place of the user's OK or Cancel.
        ++dialogs;
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }
};

// The defaults equal those of a new message, so a test names only what matters to it. The entry is
// not running until the test says so.
TTreeData entry(uint32_t id, uint8_t dlc = 8, uint32_t period = 100, char key = 0, bool ext = false)
{
    TTreeData e;
    e.msg.id = id;
    e.msg.dlc = dlc;
    e.msg.ext = ext;
    e.period = period;
    e.key = key;
    return e;
}

} // namespace

// Works on the window's form. The private slots are the tests; QtTest calls init before and
// cleanup after each of them, and a slot ending in _data supplies the rows for the test of the
// same name.
class GeneratorWindowTest : public QObject {
    Q_OBJECT

private:
    // The form keeps working on this generator, so it has to outlive the window.
    std::unique_ptr<TGenerator> m_generator;
    std::unique_ptr<QMainWindow> m_window;
    // Belongs to the main window, which deletes it; this pointer is valid between init and
    // cleanup.
    TestGeneratorForm *m_form = nullptr;
    // One driver for the whole run, so its records must be cleared between tests. The generator
    // knows it only after startMeasurement.
    RecordingDriver m_driver;

    TGeneratorList &list() { return m_generator->List(); }
    // Built anew at each call, because an index kept across a sort or a delete could name another
    // message.
    QModelIndex cell(int row, int column) { return m_form->Model()->index(row, column); }
    // The commands for a single message act on the focused row, so tests call this before them.
    void focusRow(int row) { m_form->vstGenerator->setCurrentIndex(cell(row, 0)); }
    // Starts a measurement with the recording driver. Tests that need cyclic ticks give the
    // generator a time manager before calling this.
    void startMeasurement()
    {
        m_generator->SetDriver(&m_driver);
        m_generator->StartTransmission(); // no time manager: no timer, sends at the start only
        // Running messages go out at the start itself; with those forgotten, a test counts just
        // what it triggers afterwards.
        m_driver.sent.clear();
        m_driver.sentFd.clear();
    }

    // The list as the window shows it (the window's backing store) and as a
    // painting from scratch shows it.
    QImage onScreen()
    {
        QWidget *viewport = m_form->vstGenerator->viewport();
        // The grab below takes its area relative to the window, so the viewport's corner is mapped
        // from its own coordinates first.
        const QRect area(viewport->mapTo(m_window.get(), QPoint(0, 0)), viewport->size());
        // Reads what has already been painted, which includes counts that are out of date.
        return m_window->screen()
            ->grabWindow(m_window->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage freshlyPainted()
    {
        // grab() makes the widget paint itself again, so the picture holds the current counts.
        // Both pictures get the same format, so a comparison is about pixels alone.
        return m_form->vstGenerator->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private Q_SLOTS:
    void init()
    {
        m_generator = std::make_unique<TGenerator>();
        m_window = std::make_unique<QMainWindow>();
        // The form takes a reference to the generator, so the generator is created first.
        m_form = new TestGeneratorForm(*m_generator, m_window.get());
        m_window->setCentralWidget(m_form);
        m_window->resize(800, 300);
        // The driver is not created anew like the rest, so frames of the test before would still
        // be there.
        m_driver.sent.clear();
        m_driver.sentFd.clear();
    }
    void cleanup()
    {
        // A test that failed half way may leave the measurement on; it is stopped while the window
        // still exists.
        if (m_generator->MeasurementRunning())
            m_generator->StopTransmission();
        // The window goes before the generator, as its form refers to the generator.
        m_window.reset();
        m_generator.reset();
    }

    void cellTexts_data()
    {
        QTest::addColumn<uint32_t>("id");
        QTest::addColumn<bool>("ext");
        QTest::addColumn<int>("dlc");
        QTest::addColumn<uint32_t>("period");
        QTest::addColumn<char>("key");
        // One text per column, in the order ID, DLC, Data, Cycle Time, Key, Count, Comment.
        QTest::addColumn<QStringList>("texts");
        // Just the first two bytes show, each as two hex digits and a space, so the text ends with
        // a space.
        QTest::newRow("standard id, two bytes") << 0x123u << false << 2 << 100u << char(0)
                                                << QStringList{"123", "2", "01 AB ", "100", "none", "0", "note"};
        // The same value as above: the x behind the id is what tells an extended id from a
        // standard one.
        QTest::newRow("extended id") << 0x123u << true << 8 << 10u << 'a'
                                     << QStringList{"123x", "8", "01 AB 00 00 00 00 00 FF ", "10", "'a'", "0", "note"};
        QTest::newRow("largest extended id") << 0x1FFFFFFFu << true << 1 << 100u << '0'
                                             << QStringList{"1FFFFFFFx", "1", "01 ", "100", "'0'", "0", "note"};
        // With length 0 the data text is empty, while id and period still show a 0.
        QTest::newRow("id 0, DLC 0, period 0") << 0u << false << 0 << 0u << char(0)
                                               << QStringList{"0", "0", "", "0", "none", "0", "note"};
        // 2147483647 is 2^31 - 1, the largest period that the dialog accepts.
        QTest::newRow("largest standard id, largest period")
            << 0x7FFu << false << 3 << 2147483647u << 'z'
            << QStringList{"7FF", "3", "01 AB 00 ", "2147483647", "'z'", "0", "note"};
    }
    void cellTexts()
    {
        QFETCH(uint32_t, id);
        QFETCH(bool, ext);
        QFETCH(int, dlc);
        QFETCH(uint32_t, period);
        QFETCH(char, key);
        QFETCH(QStringList, texts);
        TTreeData e = entry(id, uint8_t(dlc), period, key, ext);
        e.msg.data[0] = 0x01;
        e.msg.data[1] = 0xAB;
        // Set in every row, but it shows only where the length is 8.
        e.msg.data[7] = 0xFF;
        e.comment = QStringLiteral("note");
        list().Append(e);
        for (int column = 0; column < TGeneratorList::ColumnCount; ++column) {
            QCOMPARE(cell(0, column).data().toString(), texts[column]);
            // Assistive tools read this role, so it has to say the same as the visible text.
            QCOMPARE(cell(0, column).data(Qt::AccessibleTextRole).toString(), texts[column]);
        }
        // The check box sits in the Cycle Time cell and follows the running flag, which is off
        // here.
        QCOMPARE(cell(0, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // An invalid value tells the view to draw no check box in this cell.
        QVERIFY(!cell(0, 2).data(Qt::CheckStateRole).isValid());
    }

    void headerCaptionsWidthsAndAlignment()
    {
        const QStringList headers{"ID", "DLC", "Data", "Cycle Time", "Key", "Count", "Comment"};
        const int widths[] = {85, 45, 210, 100, 45, 75, 110};
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(m_form->Model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
            QCOMPARE(m_form->vstGenerator->header()->sectionSize(c), widths[c]);
        }
        // The alignment is asked of a cell, so the list needs a row.
        list().Append(entry(1));
        // The role also carries vertical flags; the mask leaves the horizontal part to compare.
        QCOMPARE(cell(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QCOMPARE(cell(0, 4).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QCOMPARE(cell(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        QVERIFY(!m_form->vstGenerator->accessibleName().isEmpty());
    }

    void checkBoxSwitchesCyclicTransmission()
    {
        list().Append(entry(1));
        QSignalSpy modified(m_form, &TgeneratorForm::configModified);
        // Goes through the model in the way a click on the check box does.
        QVERIFY(m_form->Model()->setData(cell(0, 3), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(list().Get(0).running);
        QCOMPARE(cell(0, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Column 1 has no check box, so the model refuses, and the refusal does not add to the
        // signals counted below.
        QVERIFY(!m_form->Model()->setData(cell(0, 1), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(m_form->Model()->setData(cell(0, 3), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!list().Get(0).running);
        QCOMPARE(modified.count(), 2); // each switch is an edit that saving keeps
    }

    void actionsCaptionsShortcutsAndHints()
    {
        // What is expected of one action: its caption, its shortcut and its status bar hint.
        struct Row {
            QAction *action;
            const char *caption;
            QKeySequence shortcut;
            const char *hint;
        };
        // Edit has no shortcut of its own; in the list the Enter key opens the dialog, as a later
        // test shows.
        const Row rows[] = {
            {m_form->actNew, "New Message...", QKeySequence(Qt::Key_Insert), "Create a new message in the generator window"},
            {m_form->actEdit, "Edit Message...", QKeySequence(), "Edit the currently selected message"},
            {m_form->actCut, "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), "Cut the currently selected message to the clipboard"},
            {m_form->actCopy, "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "Copy the currently selected message to the clipboard"},
            {m_form->actPaste, "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), "Paste a message from the clipboard"},
            {m_form->actDelete, "Delete", QKeySequence(Qt::Key_Delete), "Remove the currently selected message"},
            {m_form->actClearAll, "Clear All", QKeySequence(Qt::SHIFT | Qt::Key_Delete), "Clear all messages from the generator window"},
        };
        for (const Row &row : rows) {
            QCOMPARE(row.action->text(), QString::fromLatin1(row.caption));
            QCOMPARE(row.action->shortcut(), row.shortcut);
            QCOMPARE(row.action->statusTip(), QString::fromLatin1(row.hint));
        }
        // Menu order with separators after Edit and after Paste.
        QStringList names;
        // Separators are written as a bar, so one string checks the order and the grouping
        // together.
        for (QAction *a : m_form->PpmGenerator->actions())
            names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        QCOMPARE(names.join(' '), QStringLiteral("actNew actEdit | actCut actCopy actPaste | actDelete actClearAll"));
    }

    void popupEnablesByFocusClipboardAndList()
    {
        // Called directly, without opening a menu. With an empty list, no focus and nothing
        // copied, New is the one usable command.
        m_form->PpmGeneratorPopup();
        QVERIFY(m_form->actNew->isEnabled());
        for (QAction *a : {m_form->actEdit, m_form->actCut, m_form->actCopy, m_form->actDelete, m_form->actPaste,
                           m_form->actClearAll})
            QVERIFY(!a->isEnabled());
        list().Append(entry(1));
        m_form->PpmGeneratorPopup();
        // Clear All needs an entry in the list but no focused one.
        QVERIFY(m_form->actClearAll->isEnabled());
        QVERIFY(!m_form->actCopy->isEnabled()); // no focused entry yet
        focusRow(0);
        // Copying fills the clipboard, which is what Paste waits for.
        m_form->actCopyExecute();
        m_form->PpmGeneratorPopup();
        for (QAction *a : {m_form->actEdit, m_form->actCut, m_form->actCopy, m_form->actDelete, m_form->actPaste})
            QVERIFY(a->isEnabled());
    }

    void copyAndPasteAddAnIdenticalMessage()
    {
        m_form->actPasteExecute(); // nothing copied: nothing happens
        QCOMPARE(list().Count(), 0);
        TTreeData e = entry(0x42, 3, 250, 'q');
        e.comment = QStringLiteral("brake");
        // The flag is copied as well, so the pasted message is switched on like its source.
        e.running = true;
        list().Append(e);
        focusRow(0);
        QSignalSpy modified(m_form, &TgeneratorForm::configModified);
        m_form->actCopyExecute();
        m_form->actPasteExecute();
        QCOMPARE(list().Count(), 2);
        // A pasted message is added at the end, here as row 1 behind its source.
        const TTreeData &pasted = list().Get(1);
        QCOMPARE(pasted.msg.id, 0x42u);
        QCOMPARE(pasted.msg.dlc, uint8_t(3));
        QCOMPARE(pasted.period, 250u);
        QCOMPARE(pasted.key, 'q');
        QVERIFY(pasted.running);
        QCOMPARE(pasted.comment, QStringLiteral("brake"));
        // Paste adds the message as it is and opens no dialog for it.
        QCOMPARE(m_form->dialogs, 0);
        QCOMPARE(modified.count(), 1); // the pasted message is an edit that saving keeps
    }

    void cutRemovesWithoutAskingAndPasteBringsItBack()
    {
        list().Append(entry(1));
        list().Append(entry(2));
        focusRow(0);
        QSignalSpy modified(m_form, &TgeneratorForm::configModified);
        // Row 0 goes, and the message with id 2 moves up into its place.
        m_form->actCutExecute();
        QCOMPARE(list().Count(), 1);
        QCOMPARE(list().Get(0).msg.id, 2u);
        QVERIFY(m_form->questions.isEmpty());
        QCOMPARE(modified.count(), 1);
        m_form->actPasteExecute();
        // The cut message comes back at the end of the list, not in its former row.
        QCOMPARE(list().Get(1).msg.id, 1u);
    }

    void copyFromTheTracePastesATracedFrame()
    {
        TCanMsg traced;
        traced.id = 0x18FF00AA;
        traced.ext = true;
        traced.dlc = 2;
        traced.data[0] = 0x11;
        traced.timestamp = 123456;
        m_generator->SetClipboardMsg(traced);
        m_form->actPasteExecute();
        QCOMPARE(list().Count(), 1);
        const TTreeData &e = list().Get(0);
        QCOMPARE(e.msg.id, 0x18FF00AAu);
        QVERIFY(e.msg.ext);
        // A traced frame brings no period, key or comment, so these take the defaults of a new
        // message, and it does not start sending by itself.
        QCOMPARE(e.period, 100u);
        QVERIFY(!e.running);
        QCOMPARE(e.key, char(0));
        QVERIFY(e.comment.isEmpty());
        QCOMPARE(cell(0, 0).data().toString(), QStringLiteral("18FF00AAx"));
    }

    void aTracedCanFdFramePastesWithAllItsBytes()
    {
        TCanMsg traced;
        traced.id = 0x1A0;
        traced.fd = traced.brs = true;
        traced.dlc = 9; // 12 bytes
        uint8_t payload[64] = {};
        for (int i = 0; i < 12; ++i)
            payload[i] = uint8_t(i + 1);
        // The payload is handed over beside the message, in a buffer of 64 bytes; the DLC code
        // says that 12 of them count.
        m_generator->SetClipboardMsg(traced, payload);
        m_form->actPasteExecute();
        QCOMPARE(list().Count(), 1);
        // The cell shows the number of bytes, not the DLC code 9.
        QCOMPARE(cell(0, TGeneratorList::ColDlc).data().toString(), QStringLiteral("12"));
        QCOMPARE(cell(0, TGeneratorList::ColData).data().toString(),
                 QStringLiteral("01 02 03 04 05 06 07 08 09 0A 0B 0C ")); // "%.2x " each
        // It goes out as a CAN FD frame with them.
        startMeasurement();
        // During a measurement a double click on the ID cell sends the message once.
        m_form->vstGeneratorColumnDblClick(cell(0, 0));
        // A CAN FD message must arrive through TransmitFd, as that call alone fills this record.
        QCOMPARE(m_driver.sentFd.size(), size_t(1));
        QCOMPARE(m_driver.sentFd[0].Length(), uint8_t(12));
        // The last of the 12 bytes; each was set to its index plus one.
        QCOMPARE(m_driver.sentFd[0].data[11], uint8_t(12));
        QVERIFY(m_driver.sentFd[0].msg.brs);
    }

    // The list's Ctrl+C, Ctrl+X, Ctrl+V act while it has the focus; elsewhere
    // the main window's Ctrl+C (the trace's Copy) keeps the key.
    void clipboardKeysActOnlyInTheList()
    {
        // Stands in for the main window's own Copy, which has the same shortcut as the list's.
        auto *traceCopy = new QAction(QStringLiteral("Trace copy"), m_window.get());
        traceCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
        // A shortcut works once its action belongs to a widget; added to the window, it covers the
        // whole window.
        m_window->addAction(traceCopy);
        QSignalSpy traceCopies(traceCopy, &QAction::triggered);
        auto *elsewhere = new QPushButton(QStringLiteral("elsewhere"), m_window.get());
        // Puts the button above the central widget: inside the window, so the trace's shortcut
        // reaches it, but outside the generator form.
        m_window->setMenuWidget(elsewhere);
        m_window->show();
        // Focus and shortcuts depend on a shown, active window, so the keys wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();

        list().Append(entry(7));
        focusRow(0);
        m_form->vstGenerator->setFocus();
        QTest::keyClick(m_form->vstGenerator, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!m_generator->ClipboardEmpty());
        // The list took the key for itself, and the window's action with the same key stayed
        // quiet.
        QCOMPARE(traceCopies.count(), 0);
        QTest::keyClick(m_form->vstGenerator, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(list().Count(), 2);
        // Set again after the paste, so that it is certain which message Cut removes.
        focusRow(0);
        QTest::keyClick(m_form->vstGenerator, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(list().Count(), 1);

        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(traceCopies.count(), 1);
        // Outside the list Ctrl+V has no effect on it, although the clipboard holds a message.
        QTest::keyClick(elsewhere, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(list().Count(), 1);
    }

    void deleteAsksAndClearAllAsks()
    {
        list().Append(entry(1));
        list().Append(entry(2));
        focusRow(1);
        // Each command is tried with no first: the question is asked and the list stays as it is.
        m_form->answer = false;
        m_form->actDeleteExecute();
        QCOMPARE(list().Count(), 2);
        m_form->answer = true;
        // Created after the refused delete, so the first signal counted is that of the confirmed
        // one.
        QSignalSpy modified(m_form, &TgeneratorForm::configModified);
        m_form->actDeleteExecute();
        QCOMPARE(list().Count(), 1);
        QCOMPARE(modified.count(), 1);
        m_form->answer = false;
        m_form->actClearAllExecute();
        QCOMPARE(list().Count(), 1);
        // A refused Clear All is not an edit, so the count stands still.
        QCOMPARE(modified.count(), 1);
        m_form->answer = true;
        m_form->actClearAllExecute();
        QCOMPARE(list().Count(), 0);
        QCOMPARE(modified.count(), 2);
        // Refused and confirmed commands ask alike, which gives two questions each.
        QCOMPARE(m_form->questions, (QStringList{"Are you sure you want to delete this message?",
                                                 "Are you sure you want to delete this message?",
                                                 "Are you sure you want to remove all messages?",
                                                 "Are you sure you want to remove all messages?"}));
        m_form->actClearAllExecute(); // empty: not even asked
        QCOMPARE(m_form->questions.size(), 4);
    }

    void keysInTheListRunTheCommands()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_form->vstGenerator->setFocus();
        // No callback is set, so the dialog counts as cancelled.
        QTest::keyClick(m_form->vstGenerator, Qt::Key_Insert);
        QCOMPARE(m_form->dialogs, 1); // New opened the dialog; cancelled, so no entry
        QCOMPARE(list().Count(), 0);
        list().Append(entry(1));
        focusRow(0);
        // Enter opens the focused message in the dialog.
        QTest::keyClick(m_form->vstGenerator, Qt::Key_Return);
        QCOMPARE(m_form->dialogs, 2);
        // Delete asks first; the form's default answer is yes.
        QTest::keyClick(m_form->vstGenerator, Qt::Key_Delete);
        QCOMPARE(list().Count(), 0);
        list().Append(entry(2));
        // Clear All takes the whole list, so no row is focused for it.
        QTest::keyClick(m_form->vstGenerator, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(list().Count(), 0);
    }

    void newMessageTakesTheDialogsFieldsOrGoesOnCancel()
    {
        QSignalSpy modified(m_form, &TgeneratorForm::configModified);
        // Runs at the moment the dialog would be open. New has put its entry into the list by
        // then, so the callback can read it as row 0.
        m_form->onDialog = [this](TEditMessageDialog &d) {
            // The defaults of a new message.
            m_form->editingWhileOpen << list().Get(0).editing;
            // A failing QCOMPARE returns without a value, which does not fit the outer callback
            // with its int result. The inner one returns nothing, so the checks are made there.
            [&] {
                QCOMPARE(d.EdtID->text(), QStringLiteral("0"));
                QCOMPARE(d.DlcText(), QStringLiteral("8"));
                QCOMPARE(d.EdtPeriod->text(), QStringLiteral("100"));
                QVERIFY(d.ChbPaused->isChecked());
                QCOMPARE(d.CmbTriggerKey->currentText(), QStringLiteral("none"));
            }();
            d.EdtID->setText(QStringLiteral("1ab"));
            d.EdtDLC->setValue(2);
            d.EdtData[0]->setText(QStringLiteral("0f"));
            // The length is 2, so this field is disabled for the user, but a text can still be set
            // from code.
            d.EdtData[5]->setText(QStringLiteral("5"));
            d.EdtPeriod->setText(QStringLiteral("20"));
            d.ChbPaused->setChecked(false);
            // Index 0 is "none" and 1 to 26 are the letters, so the digits begin at 27.
            d.CmbTriggerKey->setCurrentIndex(27); // '0'
            d.EdtComment->setText(QStringLiteral("engine"));
            return int(QDialog::Accepted);
        };
        m_form->actNewExecute();
        // One entry: the dialog opened once, and the message was marked as being edited meanwhile.
        QCOMPARE(m_form->editingWhileOpen, QList<bool>{true});
        QCOMPARE(list().Count(), 1);
        const TTreeData &e = list().Get(0);
        // The mark has to go with the dialog, since a message marked as being edited is not sent.
        QVERIFY(!e.editing);
        QCOMPARE(e.msg.id, 0x1ABu);
        QCOMPARE(e.msg.dlc, uint8_t(2));
        QCOMPARE(e.msg.data[0], uint8_t(0x0F));
        QCOMPARE(e.msg.data[5], uint8_t(5)); // beyond the length, still stored
        QCOMPARE(e.period, 20u);
        // The dialog shows the opposite of the flag: Paused unticked means running.
        QVERIFY(e.running);
        QCOMPARE(e.key, '0');
        QCOMPARE(e.comment, QStringLiteral("engine"));
        QCOMPARE(modified.count(), 1);

        m_form->onDialog = [](TEditMessageDialog &) { return int(QDialog::Rejected); };
        // On Cancel the entry made for the dialog is taken out again, so the count stays at 1.
        m_form->actNewExecute();
        QCOMPARE(list().Count(), 1);
    }

    // The frame kinds the dialog sets, as the entry keeps them.
    void canFdAndRemoteMessagesFromTheDialog()
    {
        m_form->onDialog = [](TEditMessageDialog &d) {
            // CAN FD comes first, as it opens the lengths above 8 and the bit rate switch that the
            // next lines set.
            d.ChbFd->setChecked(true);
            d.ChbBrs->setChecked(true);
            d.EdtDLC->setValue(13); // 32 bytes
            // Each byte is its index plus one, written in hex: byte 31 becomes 20, that is 32.
            for (int i = 0; i < 32; ++i)
                d.EdtData[size_t(i)]->setText(QString::number(i + 1, 16));
            d.EdtData[40]->setText(QStringLiteral("EE")); // beyond the length, kept
            return int(QDialog::Accepted);
        };
        m_form->actNewExecute();
        QCOMPARE(list().Count(), 1);
        {
            const TTreeData &e = list().Get(0);
            QVERIFY(e.msg.fd && e.msg.brs && !e.msg.remote);
            QCOMPARE(e.msg.dlc, uint8_t(13));
            QCOMPARE(e.fdData[0], uint8_t(1));
            QCOMPARE(e.fdData[31], uint8_t(0x20));
            QCOMPARE(e.fdData[40], uint8_t(0xEE));
            // The first eight bytes are also kept in the classic data field, and the two copies
            // must agree.
            QCOMPARE(e.msg.data[7], uint8_t(8));
            // DLC code 13 appears as its 32 bytes.
            QCOMPARE(cell(0, TGeneratorList::ColDlc).data().toString(), QStringLiteral("32"));
        }

        // Opened again it shows what it holds; switched to a remote frame it leaves CAN FD.
        focusRow(0);
        m_form->onDialog = [](TEditMessageDialog &d) {
            [&] {
                QVERIFY(d.ChbFd->isChecked());
                QVERIFY(d.ChbBrs->isChecked());
                QCOMPARE(d.DlcText(), QStringLiteral("13"));
                QCOMPARE(d.EdtData[31]->text(), QStringLiteral("20"));
                // 32 bytes at 8 fields a row make 4 rows.
                QCOMPARE(d.VisibleDataRows(), 4);
            }();
            // Must come before the remote box, which is disabled while CAN FD is ticked.
            d.ChbFd->setChecked(false);
            d.ChbRemote->setChecked(true);
            d.EdtDLC->setValue(2);
            return int(QDialog::Accepted);
        };
        m_form->actEditExecute();
        const TTreeData &e = list().Get(0);
        // The callback did not touch the bit rate switch: leaving CAN FD clears it.
        QVERIFY(!e.msg.fd && !e.msg.brs && e.msg.remote);
        QCOMPARE(e.msg.dlc, uint8_t(2));
        // A remote frame carries no data, so the cell shows a word in place of bytes.
        QCOMPARE(cell(0, TGeneratorList::ColData).data().toString(), QStringLiteral("Remote"));

        // A remote message opens as one; unticked it is a data frame again.
        m_form->onDialog = [](TEditMessageDialog &d) {
            [&] {
                QVERIFY(d.ChbRemote->isChecked());
                // Remote and CAN FD exclude each other, in a freshly loaded entry too.
                QVERIFY(!d.ChbFd->isEnabled());
            }();
            d.ChbRemote->setChecked(false);
            return int(QDialog::Accepted);
        };
        m_form->actEditExecute();
        QVERIFY(!list().Get(0).msg.remote);
    }

    void emptyDialogFieldsReadAsZero()
    {
        // Id 5 and period 50 are not zero, so the zeros checked below come from the cleared
        // fields.
        list().Append(entry(5, 4, 50));
        focusRow(0);
        m_form->onDialog = [](TEditMessageDialog &d) {
            d.EdtID->clear();
            d.EdtPeriod->clear();
            d.EdtData[1]->clear();
            return int(QDialog::Accepted);
        };
        m_form->actEditExecute();
        QCOMPARE(list().Get(0).msg.id, 0u);
        QCOMPARE(list().Get(0).period, 0u);
        QCOMPARE(list().Get(0).msg.data[1], uint8_t(0));
    }

    void doubleClickSendsOnlyWhileRunning()
    {
        list().Append(entry(0x10));
        focusRow(0);
        // No callback is set, so this dialog counts as cancelled and the entry stays as it was.
        m_form->vstGeneratorColumnDblClick(cell(0, 0));
        QCOMPARE(m_form->dialogs, 1); // stopped: any cell edits
        QVERIFY(m_driver.sent.empty());

        startMeasurement();
        // Every column except Data (2): six double clicks, six frames. The message is not running,
        // so none of them comes from cyclic sending.
        for (int column : {0, 1, 3, 4, 5, 6})
            m_form->vstGeneratorColumnDblClick(cell(0, column));
        QCOMPARE(m_driver.sent.size(), size_t(6));
        QCOMPARE(list().Get(0).count, 6u);
        QCOMPARE(m_form->dialogs, 1);
        // The Data cell edits even during a measurement, and the entry is not sent meanwhile.
        m_form->onDialog = [this](TEditMessageDialog &) {
            // Tries both ways of sending by hand while the dialog is open; the editing mark has to
            // block each.
            m_generator->TransmitEntry(0);
            m_generator->TransmitOnKey('k');
            return int(QDialog::Rejected);
        };
        // Without this key TransmitOnKey would find no message, and the block on it would go
        // untested.
        list().Get(0).key = 'k';
        m_form->vstGeneratorColumnDblClick(cell(0, 2));
        QCOMPARE(m_form->dialogs, 2);
        // Still the six frames from before the dialog.
        QCOMPARE(m_driver.sent.size(), size_t(6));
    }

    void doubleClickOnACellWithTheMouse()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        list().Append(entry(0x10));
        startMeasurement();
        QWidget *viewport = m_form->vstGenerator->viewport();
        // The middle of the Count cell, a column in which a double click sends.
        const QPoint at = m_form->vstGenerator->visualRect(cell(0, 5)).center();
        // A real double click begins with a single one. The single click alone must not send, so
        // one frame is expected in total.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QCOMPARE(m_driver.sent.size(), size_t(1));
    }

    void editedEntryRemovedWhileTheDialogIsOpen()
    {
        list().Append(entry(1));
        list().Append(entry(2));
        focusRow(0);
        startMeasurement();
        m_form->onDialog = [this](TEditMessageDialog &d) {
            // Another message arrives and the edited one goes while the dialog is open.
            m_generator->SetClipboardMsg(TCanMsg{});
            // The pasted message becomes row 2, so the edited one is still row 0 when the next
            // line deletes it.
            m_form->actPasteExecute();
            list().Delete(0);
            // A dialog that nobody confirmed has the result Rejected, so Accepted is returned:
            // even after OK nothing may be written to the entry that is gone.
            return d.result() == QDialog::Rejected ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        QSignalSpy modified(m_form, &TgeneratorForm::configModified);
        m_form->actEditExecute();
        // Two messages plus the pasted one, less the deleted one.
        QCOMPARE(list().Count(), 2);
        // The neighbour has moved up into row 0 and must not receive the dialog's fields.
        QCOMPARE(list().Get(0).msg.id, 2u);
        QCOMPARE(modified.count(), 1); // the paste; the dialog of the gone entry changes nothing
    }

    void headerClicksSortStablyAndToggle()
    {
        // Equal lengths keep the order they had.
        list().Append(entry(0x30, 2));
        list().Append(entry(0x10, 8));
        list().Append(entry(0x20, 2));
        list().Append(entry(0x40, 2));
        focusRow(1); // 0x10
        QSignalSpy modified(m_form, &TgeneratorForm::configModified);
        // A new list is set to ascending and each click toggles, so the first click gives
        // descending.
        m_form->vstGeneratorHeaderClick(1); // from ascending to descending
        auto ids = [this] {
            QList<uint32_t> result;
            for (int i = 0; i < list().Count(); ++i)
                result << list().Get(i).msg.id;
            return result;
        };
        // The length of 8 goes first. The three of length 2 keep the order 0x30, 0x20, 0x40 and
        // are not reversed, as the sort is stable.
        QCOMPARE(ids(), (QList<uint32_t>{0x10, 0x30, 0x20, 0x40}));
        QCOMPARE(m_form->vstGenerator->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(m_form->FocusedRow(), 0); // the focus stays on its message
        m_form->vstGeneratorHeaderClick(1);
        // Ascending again: the message of length 8 goes last and takes the focus along to row 3.
        QCOMPARE(ids(), (QList<uint32_t>{0x30, 0x20, 0x40, 0x10}));
        QCOMPARE(m_form->FocusedRow(), 3);
        m_form->vstGeneratorHeaderClick(0); // another column toggles again
        QCOMPARE(ids(), (QList<uint32_t>{0x40, 0x30, 0x20, 0x10}));
        QCOMPARE(list().SortColumn(), 0);
        // Sorting belongs to the saved configuration, so each of the three clicks so far counts as
        // an edit.
        QCOMPARE(modified.count(), 3);
        m_form->vstGeneratorHeaderClick(6); // comment: all equal, order kept
        QCOMPARE(ids(), (QList<uint32_t>{0x40, 0x30, 0x20, 0x10}));
    }

    void headerClickWithTheMouse()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        list().Append(entry(2));
        list().Append(entry(1));
        QHeaderView *header = m_form->vstGenerator->header();
        // Ten pixels inside the first column, away from its edge, where a press would change the
        // width instead.
        const QPoint at(header->sectionViewportPosition(0) + 10, header->height() / 2);
        // The right button must not sort: the column stays at -1, which means none.
        QTest::mouseClick(header->viewport(), Qt::RightButton, {}, at);
        QCOMPARE(list().SortColumn(), -1);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(list().SortColumn(), 0);
        // The expected first id follows the direction the list reports: 1 if ascending, otherwise
        // 2.
        QCOMPARE(list().Get(0).msg.id, list().SortAscending() ? 1u : 2u);
    }

    void sortingDuringAMeasurementKeepsSending()
    {
        TTimeManager timeManager;
        // Set before the start, because the ticks are timed by its clock.
        m_generator->SetTimeManager(&timeManager);
        for (uint32_t id : {3u, 1u, 2u}) {
            // With period 0 a message is due at every tick, so the test need not wait.
            TTreeData e = entry(id, 8, 0);
            e.running = true;
            list().Append(e);
        }
        startMeasurement();
        focusRow(2);
        m_form->vstGeneratorHeaderClick(0);
        m_generator->CyclicTick();
        // The tick after the sort sends three frames, one for each message.
        QCOMPARE(m_driver.sent.size(), size_t(3));
        m_generator->StopTransmission();
        // The time manager is a local and ends with this function, before cleanup runs, so the
        // generator has to let go of it here.
        m_generator->SetTimeManager(nullptr);
    }

    void refreshRunsOnlyDuringAMeasurement()
    {
        // An idle window needs no refresh, as counts change only while something is sent.
        QVERIFY(!m_form->TmrRefresh->isActive());
        startMeasurement();
        QVERIFY(m_form->TmrRefresh->isActive());
        QCOMPARE(m_form->TmrRefresh->interval(), 100);
        m_generator->StopTransmission();
        QVERIFY(!m_form->TmrRefresh->isActive());
    }

    // Cyclic transmissions change counts without a word to the view; the 100 ms
    // refresh tells it about the rows it shows, so the screen must match a fresh
    // painting of the list after every refresh, also after scrolling.
    void countsOnScreenFollowTheRefresh()
    {
        // Far more rows than a window of 300 pixels can show, so there are rows on screen and off
        // it.
        for (uint32_t id = 1; id <= 200; ++id)
            list().Append(entry(id));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        startMeasurement();
        m_form->TmrRefresh->stop(); // the test refreshes by itself
        // Lets the window finish its first painting, so that the pictures below are not taken half
        // way.
        QTest::qWait(20);
        const auto [first, last] = m_form->VisibleRows();
        QCOMPARE(first, 0);
        // Rows 150 and 199 serve as hidden rows below, so the visible part has to end before them.
        QVERIFY(last > 1 && last < 150);

        QSignalSpy changed(m_form->Model(), &QAbstractItemModel::dataChanged);
        m_form->TmrRefreshTimer();
        QCOMPARE(changed.count(), 1); // the Count cells on screen, nothing else
        // The signal names the first and the last changed cell. Both lie in the Count column, so
        // the other columns are not painted again.
        QCOMPARE(changed[0][0].toModelIndex(), cell(first, TGeneratorList::ColCount));
        QCOMPARE(changed[0][1].toModelIndex(), cell(last, TGeneratorList::ColCount));

        // Writes to the list without telling the model, just as a cyclic transmission does.
        auto transmitSilently = [this](std::initializer_list<int> rows) {
            for (int row : rows)
                list().Get(row).count += 7;
        };
        QTest::qWait(20); // the view paints what the refresh asked for
        // Two rows on screen and two off it: the refresh covers the first pair, scrolling has to
        // bring up the second.
        transmitSilently({0, last, 150, 199});
        QTest::qWait(20);
        QVERIFY(onScreen() != freshlyPainted()); // not refreshed yet: the check sees stale counts
        m_form->TmrRefreshTimer();
        // Painting follows the refresh later, from the event loop, so the comparison is repeated
        // until it holds or times out.
        QTRY_COMPARE(onScreen(), freshlyPainted());

        m_form->vstGenerator->scrollToBottom(); // rows 150 and 199 come into view with their counts
        QTRY_COMPARE(m_form->VisibleRows().second, 199);
        QTRY_COMPARE(onScreen(), freshlyPainted());
        // The same check at the lower end: the visible rows are now others, and the refresh has to
        // follow them.
        transmitSilently({199, m_form->VisibleRows().first});
        m_form->TmrRefreshTimer();
        QTRY_COMPARE(onScreen(), freshlyPainted());
        // Row 199 was raised by 7 twice, once off screen and once on it.
        QCOMPARE(cell(199, TGeneratorList::ColCount).data().toString(), QStringLiteral("14"));
    }

    void cycleTimeToolTipShowsTheRealPeriod()
    {
        TTimeManager timeManager;
        m_generator->SetTimeManager(&timeManager);
        // Period 0, so each tick below sends.
        TTreeData e = entry(1, 8, 0);
        e.running = true;
        list().Append(e);
        QVERIFY(!cell(0, 3).data(Qt::ToolTipRole).isValid()); // stopped: no tip
        startMeasurement();
        // The start sends once and four ticks follow, which makes the 5 transmissions in the tip.
        for (int i = 0; i < 4; ++i) {
            // A real pause between the ticks, so the stamps lie apart and give a period.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            m_generator->CyclicTick();
        }
        const QString tip = cell(0, 3).data(Qt::ToolTipRole).toString();
        // The measured times differ from run to run, so only the fixed beginning and end are
        // compared.
        QVERIFY2(tip.startsWith(QStringLiteral("Real period over the last second: mean ")), qPrintable(tip));
        QVERIFY2(tip.endsWith(QStringLiteral("(5 transmissions)")), qPrintable(tip));
        // The tip belongs to the Cycle Time cell; the Data cell next to it has none.
        QVERIFY(!cell(0, 2).data(Qt::ToolTipRole).isValid());
        m_generator->StopTransmission();
        m_generator->SetTimeManager(nullptr);
    }

    void realPeriodTexts()
    {
        TTransmitStamps::Summary s;
        s.spanMs = 1000;
        QCOMPARE(TGeneratorModel::RealPeriodText(s), QStringLiteral("Not sent in the last second"));
        s.transmissions = 1;
        // One transmission has no gap to a second one, so the text names no period.
        QCOMPARE(TGeneratorModel::RealPeriodText(s), QStringLiteral("Sent once in the last second"));
        // In order: transmissions, mean period, largest gap and span. Both times get two decimals,
        // so 10.004 becomes 10.00 and 11.5 becomes 11.50.
        s = {100, 10.004, 11.5, 1000};
        QCOMPARE(TGeneratorModel::RealPeriodText(s),
                 QStringLiteral("Real period over the last second: mean 10.00 ms, largest gap 11.50 ms (100 transmissions)"));
        // A span other than a full second is given in seconds: 250 ms reads as 0.25 s.
        s.spanMs = 250;
        QVERIFY(TGeneratorModel::RealPeriodText(s).startsWith(QStringLiteral("Real period over the last 0.25 s")));
    }

    void closeButtonAsksToHideOnlyWhenDocked()
    {
        QSignalSpy close(m_form, &TgeneratorForm::closeRequested);
        m_form->btnCloseClick();
        QCOMPARE(close.count(), 1);
    }
};

// ---------------------------------------------------------------- the dialog

class EditMessageDialogTest : public QObject {
    Q_OBJECT

private:
    // Has no parent, so this pointer is its owner; init makes a new one for each test.
    std::unique_ptr<TEditMessageDialog> m_dialog;

    void showLoaded(const TTreeData &e)
    {
        // Loaded before it is shown, so the window appears with the rows that the entry needs.
        m_dialog->LoadFromData(e);
        // A field counts as visible only inside a shown dialog, and keys need a window with the
        // focus.
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        m_dialog->activateWindow();
    }
    QLineEdit *fieldNamed(const QString &name)
    {
        // The length field is a spin box; its text lives in a line edit inside it.
        if (name == QLatin1String("EdtDLC"))
            return m_dialog->EdtDLC->findChild<QLineEdit *>();
        // Gives null for a name that does not exist, which the caller checks.
        return m_dialog->findChild<QLineEdit *>(name);
    }

private Q_SLOTS:
    void init() { m_dialog = std::make_unique<TEditMessageDialog>(); }
    void cleanup() { m_dialog.reset(); }

    void formAndKeyList()
    {
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Edit Message"));
        // "none", 26 letters and 10 digits.
        QCOMPARE(m_dialog->CmbTriggerKey->count(), 37);
        QCOMPARE(m_dialog->CmbTriggerKey->itemText(0), QStringLiteral("none"));
        QCOMPARE(m_dialog->CmbTriggerKey->itemText(1), QStringLiteral("'a'"));
        QCOMPARE(m_dialog->CmbTriggerKey->itemText(36), QStringLiteral("'9'"));
        QVERIFY(m_dialog->width() >= 437 && m_dialog->height() >= 311);
        // The largest extended id, 1FFFFFFF, has eight hex digits.
        QCOMPARE(m_dialog->EdtID->maxLength(), 8);
        // Each text field and list that takes the focus needs a name for screen readers. The line
        // edit inside the length spin box is let off by its parent.
        for (QWidget *w : m_dialog->findChildren<QWidget *>())
            if (w->focusPolicy() != Qt::NoFocus && (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)))
                QVERIFY2(!w->accessibleName().isEmpty() || w->parentWidget() == m_dialog->EdtDLC,
                         qPrintable(w->objectName()));
    }

    void loadsTheEntry()
    {
        // An id that would fit a standard frame, stored as extended: the box follows the stored
        // flag, not the size of the id.
        TTreeData e = entry(0x7FF, 3, 42, '5', true);
        e.msg.data[0] = 0xA;
        e.msg.data[7] = 0xFF;
        e.comment = QStringLiteral("x");
        e.running = true;
        m_dialog->LoadFromData(e);
        QCOMPARE(m_dialog->EdtID->text(), QStringLiteral("7FF"));
        QVERIFY(m_dialog->ChbExtID->isChecked());
        QCOMPARE(m_dialog->DlcText(), QStringLiteral("3"));
        // A loaded byte is filled up to two digits.
        QCOMPARE(m_dialog->EdtData[0]->text(), QStringLiteral("0A"));
        // This byte is beyond the length of 3, but it is loaded all the same; its field is merely
        // disabled.
        QCOMPARE(m_dialog->EdtData[7]->text(), QStringLiteral("FF"));
        // Length 3 enables fields 0 to 2, so 2 and 3 are the two sides of the border.
        QVERIFY(m_dialog->EdtData[2]->isEnabled());
        QVERIFY(!m_dialog->EdtData[3]->isEnabled());
        QCOMPARE(m_dialog->EdtPeriod->text(), QStringLiteral("42"));
        QVERIFY(!m_dialog->ChbPaused->isChecked());
        QCOMPARE(m_dialog->CmbTriggerKey->currentText(), QStringLiteral("'5'"));
        QCOMPARE(m_dialog->GetTriggerKey(), '5');
        QCOMPARE(m_dialog->EdtComment->text(), QStringLiteral("x"));
        m_dialog->CmbTriggerKey->setCurrentIndex(0);
        QCOMPARE(m_dialog->GetTriggerKey(), char(0));
        // A standard entry with a large id keeps its box as stored.
        m_dialog->LoadFromData(entry(0x800));
        // Typing 800 ticks the box, as the field checks show; loading it does not, so opening an
        // entry cannot change its kind.
        QVERIFY(!m_dialog->ChbExtID->isChecked());
    }

    // Typed keys (through the key filters) or pasted text (straight into the
    // field), and what the field and the extended box show afterwards.
    void fieldChecks_data()
    {
        // An empty typed text means that the pasted one is set instead, even if that is empty too.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("extended");
        // 7FF is the largest standard id, so 800 is the first that ticks the box by itself.
        QTest::newRow("id 800 is extended") << "EdtID" << "800" << "" << "800" << true;
        QTest::newRow("id 7FF leaves the box") << "EdtID" << "7ff" << "" << "7FF" << false;
        // One above the largest id of 29 bits: the value is cut to the limit, and its size ticks
        // the extended box.
        QTest::newRow("id above 1FFFFFFF is cut") << "EdtID" << "" << "20000000" << "1FFFFFFF" << true;
        // The filter drops single keys, so 1 and 2 get through and the rest is ignored.
        QTest::newRow("id letters other than hex dropped") << "EdtID" << "1g2-z" << "" << "12" << false;
        QTest::newRow("id pasted garbage") << "EdtID" << "" << "hello" << "0" << false;
        QTest::newRow("id pasted negative") << "EdtID" << "" << "-5" << "0" << false;
        QTest::newRow("data lower case") << "EdtData0" << "a" << "" << "A" << false;
        QTest::newRow("data pasted garbage") << "EdtData3" << "" << "zz" << "0" << false;
        // A classic frame holds at most 8 bytes. The refused key leaves the selected 8 in place.
        QTest::newRow("length 9 refused") << "EdtDLC" << "9" << "" << "8" << false;
        // Both texts are empty, so the field is cleared, and an empty length turns into 0.
        QTest::newRow("length cleared") << "EdtDLC" << "" << "" << "0" << false;
        QTest::newRow("period digits only") << "EdtPeriod" << "1x5" << "" << "15" << false;
        // A pasted text counts as a whole: 12ms is no number and gives 0, not 12.
        QTest::newRow("period pasted garbage") << "EdtPeriod" << "" << "12ms" << "0" << false;
        QTest::newRow("period pasted negative") << "EdtPeriod" << "" << "-100" << "0" << false;
        // 2147483648 is 2^31, one above the limit, and is cut to it.
        QTest::newRow("period above the largest") << "EdtPeriod" << "" << "2147483648" << "2147483647" << false;
        // Too large even for 64 bits; it still has to end at the limit and not at 0.
        QTest::newRow("period of too many digits") << "EdtPeriod" << "" << "99999999999999999999999" << "2147483647"
                                                   << false;
        QTest::newRow("period largest") << "EdtPeriod" << "" << "2147483647" << "2147483647" << false;
    }
    void fieldChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        QFETCH(bool, extended);
        showLoaded(TTreeData());
        QLineEdit *edit = fieldNamed(field);
        QVERIFY(edit);
        // Keys go to the spin box, which has the focus, while the text is read from the line edit
        // inside it.
        QWidget *target = field == QLatin1String("EdtDLC") ? static_cast<QWidget *>(m_dialog->EdtDLC) : edit;
        target->setFocus();
        if (typed.isEmpty()) {
            // Setting the text passes by the key filters, so this tests the field's own check of
            // its content.
            edit->setText(pasted);
        } else {
            // With all of it selected, the first accepted key replaces the loaded value.
            edit->selectAll();
            QTest::keyClicks(target, typed);
        }
        QCOMPARE(edit->text(), expected);
        QCOMPARE(m_dialog->ChbExtID->isChecked(), extended);
        QVERIFY(m_dialog->isVisible()); // no key closed the dialog
    }

    void lengthEnablesDataFields()
    {
        showLoaded(TTreeData());
        m_dialog->EdtDLC->setFocus();
        // Selected, so the 3 replaces the 8 of a new message.
        m_dialog->EdtDLC->selectAll();
        QTest::keyClicks(m_dialog->EdtDLC, QStringLiteral("3"));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(m_dialog->EdtData[size_t(i)]->isEnabled(), i < 3);
        // A second digit without a selection is dropped.
        QTest::keyClicks(m_dialog->EdtDLC, QStringLiteral("1"));
        // A classic length has one digit, so the 1 does not make it 31.
        QCOMPARE(m_dialog->DlcText(), QStringLiteral("3"));
        // Removes the only digit; the field then shows 0 and does not stay empty, and all data
        // fields are disabled.
        QTest::keyClick(m_dialog->EdtDLC, Qt::Key_Backspace);
        QCOMPARE(m_dialog->DlcText(), QStringLiteral("0"));
        for (int i = 0; i < 8; ++i)
            QVERIFY(!m_dialog->EdtData[size_t(i)]->isEnabled());
    }

    // CAN FD: the DLC code's length beside it, a row of 8 fields per 8 bytes it needs.
    void canFdLengthsAndRows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("dlc");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("rows");
        // One row stays even when no byte is needed.
        QTest::newRow("code 0") << "0" << "0" << "0 bytes" << 1;
        // A single byte is written without the plural s.
        QTest::newRow("code 1") << "1" << "1" << "1 byte" << 1;
        QTest::newRow("code 8") << "8" << "8" << "8 bytes" << 1;
        // 12 bytes fill one row of 8 and half of another, so two rows are shown.
        QTest::newRow("code 9 is 12 bytes") << "9" << "9" << "12 bytes" << 2;
        QTest::newRow("code 11 is 20 bytes") << "11" << "11" << "20 bytes" << 3;
        QTest::newRow("code 13 is 32 bytes") << "13" << "13" << "32 bytes" << 4;
        QTest::newRow("code 14 is 48 bytes") << "14" << "14" << "48 bytes" << 6;
        QTest::newRow("code 15 is 64 bytes") << "15" << "15" << "64 bytes" << 8;
        // The 1 is taken, but the 9 would make 19, which is above the highest code, so it is
        // dropped.
        QTest::newRow("above 15 refused") << "19" << "1" << "1 byte" << 1;
        // 12 is a full code of two digits and stands for 24 bytes; the 3 is ignored.
        QTest::newRow("a third digit dropped") << "123" << "12" << "24 bytes" << 3;
        // The refused x leaves the selection alone, so the 9 still replaces the old value.
        QTest::newRow("letters dropped") << "x9" << "9" << "12 bytes" << 2;
    }
    void canFdLengthsAndRows()
    {
        QFETCH(QString, typed);
        QFETCH(QString, dlc);
        QFETCH(QString, length);
        QFETCH(int, rows);
        showLoaded(TTreeData());
        // Taken before CAN FD is ticked, to compare with the grown and the restored dialog.
        const QSize classicSize = m_dialog->size();
        QVERIFY(!m_dialog->LblFdLength->isVisible());
        m_dialog->ChbFd->setChecked(true);
        QVERIFY(m_dialog->LblFdLength->isVisible());
        m_dialog->EdtDLC->setFocus();
        m_dialog->EdtDLC->selectAll();
        QTest::keyClicks(m_dialog->EdtDLC, typed);
        QCOMPARE(m_dialog->DlcText(), dlc);
        QCOMPARE(m_dialog->LblFdLength->text(), length);
        QCOMPARE(m_dialog->VisibleDataRows(), rows);
        // The number in front of the space, so 12 from "12 bytes".
        const int bytes = length.section(QLatin1Char(' '), 0, 0).toInt();
        for (int i = 0; i < TEditMessageDialog::DataFieldCount; ++i) {
            // Rows are shown whole while fields are enabled one by one: for 12 bytes 16 fields are
            // visible and 12 of them enabled.
            QCOMPARE(m_dialog->EdtData[size_t(i)]->isVisible(), i < rows * 8);
            QCOMPARE(m_dialog->EdtData[size_t(i)]->isEnabled(), i < bytes);
        }
        // Together with the next line this says that the dialog is taller exactly when it shows
        // more than one row.
        QVERIFY(m_dialog->height() > classicSize.height() || rows == 1);
        QVERIFY(m_dialog->height() == classicSize.height() || rows > 1);
        // Back to a classic frame: one row again, the length at most 8.
        m_dialog->ChbFd->setChecked(false);
        // A code above 8 has no meaning in a classic frame, so the length has to come down with
        // the switch.
        QVERIFY(m_dialog->DlcText().toInt() <= 8);
        QCOMPARE(m_dialog->VisibleDataRows(), 1);
        // The extra rows must give their space back, or the dialog would stay tall.
        QCOMPARE(m_dialog->size(), classicSize);
    }

    // Which kinds go together: BRS only with CAN FD, remote never with it.
    void frameKindBoxes()
    {
        showLoaded(TTreeData());
        QVERIFY(!m_dialog->ChbBrs->isEnabled());
        QVERIFY(m_dialog->ChbRemote->isEnabled() && m_dialog->ChbFd->isEnabled());
        m_dialog->ChbFd->setChecked(true);
        QVERIFY(m_dialog->ChbBrs->isEnabled());
        QVERIFY(!m_dialog->ChbRemote->isEnabled());
        m_dialog->ChbBrs->setChecked(true);
        m_dialog->ChbFd->setChecked(false);
        QVERIFY(!m_dialog->ChbBrs->isEnabled());
        // Unticked as well as disabled, so no bit rate switch is left behind on a classic frame.
        QVERIFY(!m_dialog->ChbBrs->isChecked());

        // A remote frame: no data fields, no CAN FD; the length stays (the requested bytes).
        m_dialog->EdtDLC->setValue(5);
        m_dialog->ChbRemote->setChecked(true);
        QVERIFY(!m_dialog->ChbFd->isEnabled());
        QVERIFY(m_dialog->EdtDLC->isEnabled());
        for (int i = 0; i < 8; ++i)
            QVERIFY(!m_dialog->EdtData[size_t(i)]->isEnabled());
        // The fields come back for the length that was kept: 5 enables 0 to 4.
        m_dialog->ChbRemote->setChecked(false);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(m_dialog->EdtData[size_t(i)]->isEnabled(), i < 5);

        // The keyboard reaches every box; each has a name.
        for (QCheckBox *box : {m_dialog->ChbExtID, m_dialog->ChbRemote, m_dialog->ChbFd, m_dialog->ChbBrs}) {
            QVERIFY(box->focusPolicy() & Qt::TabFocus);
            QVERIFY(!box->text().isEmpty());
        }
        // The box also needs a spoken name, since BRS alone says little.
        QCOMPARE(m_dialog->ChbBrs->accessibleName(), QStringLiteral("Bit rate switch"));
        m_dialog->ChbExtID->setFocus();
        // Tab has to follow the order extended, remote, CAN FD, bit rate switch.
        QTest::keyClick(m_dialog->ChbExtID, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_dialog->ChbRemote);
        QTest::keyClick(m_dialog->ChbRemote, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_dialog->ChbFd);
        // Space ticks CAN FD, and that enables the bit rate switch. Otherwise the next Tab would
        // skip it, as a disabled widget takes no focus.
        QTest::keyClick(m_dialog->ChbFd, Qt::Key_Space);
        QVERIFY(m_dialog->ChbFd->isChecked());
        QTest::keyClick(m_dialog->ChbFd, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_dialog->ChbBrs);
    }

    void loadsACanFdEntry()
    {
        TTreeData e = entry(0x123, 15);
        e.msg.fd = true;
        e.msg.brs = true;
        // Each byte shows its place: byte 63 is C0 + 3F = FF, and byte 40 is C0 + 28 = E8.
        for (int i = 0; i < 64; ++i)
            e.fdData[i] = uint8_t(0xC0 + i);
        // An entry holds its first eight bytes in both places, so the test fills both alike.
        std::memcpy(e.msg.data, e.fdData, 8);
        showLoaded(e);
        QVERIFY(m_dialog->ChbFd->isChecked());
        QVERIFY(m_dialog->ChbBrs->isChecked());
        QCOMPARE(m_dialog->DlcText(), QStringLiteral("15"));
        // DLC code 15 means 64 bytes, which take 8 rows of 8.
        QCOMPARE(m_dialog->VisibleDataRows(), 8);
        QCOMPARE(m_dialog->EdtData[0]->text(), QStringLiteral("C0"));
        QCOMPARE(m_dialog->EdtData[63]->text(), QStringLiteral("FF"));
        QCOMPARE(m_dialog->DataBytes()[40], uint8_t(0xE8));
        // Two digits in the last field of a row go on to the next row.
        QLineEdit *endOfRow = m_dialog->EdtData[7];
        endOfRow->setFocus();
        endOfRow->selectAll();
        QTest::keyClicks(endOfRow, QStringLiteral("ab"));
        // Field 8 is the first of the second row, so the focus moves by byte number and not within
        // a row.
        QCOMPARE(QApplication::focusWidget(), m_dialog->EdtData[8]);
        // A classic entry afterwards: one row, as it always was.
        m_dialog->LoadFromData(entry(0x5, 8));
        QVERIFY(!m_dialog->ChbFd->isChecked());
        QCOMPARE(m_dialog->VisibleDataRows(), 1);
        // No byte of the CAN FD entry may remain: C0 has become 00.
        QCOMPARE(m_dialog->EdtData[0]->text(), QStringLiteral("00"));
    }

    void twoDigitsMoveToTheNextByte()
    {
        showLoaded(TTreeData());
        QLineEdit *first = m_dialog->EdtData[0];
        first->setFocus();
        // Without the selection the field would still hold its two digits.
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("1a"));
        QCOMPARE(first->text(), QStringLiteral("1A"));
        // The second digit completes the byte, so the user can type a whole message without Tab.
        QCOMPARE(QApplication::focusWidget(), m_dialog->EdtData[1]);
    }

    void enterAndEscape_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter in the comment confirms") << "EdtComment" << int(Qt::Key_Return) << int(QDialog::Accepted);
        // Key_Enter is the key on the number pad, Key_Return the one in the main block; both have
        // to work.
        QTest::newRow("Enter in the key list confirms") << "CmbTriggerKey" << int(Qt::Key_Enter) << int(QDialog::Accepted);
        // Enter presses the focused button, so on Cancel it must not confirm.
        QTest::newRow("Enter on Cancel cancels") << "btnCancel" << int(Qt::Key_Return) << int(QDialog::Rejected);
        QTest::newRow("Escape cancels") << "EdtID" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void enterAndEscape()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        showLoaded(TTreeData());
        QWidget *target = m_dialog->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        // Connected before the key is pressed, as the dialog closes within the key event.
        QSignalSpy finished(m_dialog.get(), &QDialog::finished);
        QTest::keyClick(target, Qt::Key(key));
        // Exactly one signal: the key must not be handled once by the field and again by the
        // dialog.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_dialog->result(), result);
    }
};

// Runs both test classes with the same arguments and returns 0 only if neither had a failure.
int main(int argc, char **argv)
{
    // Has to exist before the first widget, and it outlives both test objects, which end with
    // their blocks.
    QApplication app(argc, argv);
    int status = 0;
    {
        GeneratorWindowTest test;
        // qExec returns 0 when all went well. Joining the results with OR keeps a failure here
        // even if the second class passes.
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        EditMessageDialogTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "generatorwindow_qtest.moc"
