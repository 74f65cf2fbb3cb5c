// SPDX-License-Identifier: GPL-3.0-or-later
// The Load Log File and Save Log File actions of the main window: dialogs
// answered by the test, the files written and read, the error boxes, the
// enabling of Save and what a failed or odd load leaves behind.

#include "config/usersettings.h"
#include "main/mainunit.h"
#include "main/statusbarunit.h"
#include "trace/messagelist.h"
#include "trace/tracemodel.h"
#include "trace/traceunit.h"

#include <QAction>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Stands in for the user: the three overrides record or answer what would otherwise be a modal box
// holding up the run. The two lists grow as long as the form lives, which is one test function or
// one data row.
class LogTestForm final : public TMainForm {
public:
    using TMainForm::TMainForm;

    QString logFileName;       // "" cancels the dialog
    QList<bool> dialogsSaving; // one entry per log dialog: true for the save dialog
    QStringList messages;      // "caption|text" of every message box

protected:
    QString chooseLogFileName(bool save, TLogFormat &) override
    {
        dialogsSaving.append(save);
        return logFileName;
    }
    void showMessage(QMessageBox::Icon, const QString &caption, const QString &text) override
    {
        messages.append(caption + QLatin1Char('|') + text);
    }
    QMessageBox::StandardButton askQuestion(const QString &, QMessageBox::StandardButtons) override
    {
        return QMessageBox::No;
    }
};

const QString ReadError =
    QStringLiteral("Trelvano|Could not read the log file. Make sure it is a Trelvano log file and try again.");
const QString WriteError =
    QStringLiteral("Trelvano|Could not create the log file. Make sure its location is writable, and try again.");

// Four message lines, three of them valid, with 123 twice among those: the tests count on three
// messages, two rows and a count of 2 for 123.
const QByteArray ValidLog = "; =================== Trelvano message log ===================\r\n"
                            ";\r\n"
                            "      0.100  Rx   Std        123   2   01 FF \r\n"
                            "      0.200  Tx   Ext   18FEF100   0   \r\n"
                            "      0.300  Rx   Std        123   9   01 02 03 04 05 06 07 08 09 \r\n" // dlc 9: skipped
                            "      0.400  Rx   Std        123   1   0A \r\n";

} // namespace

class TraceLogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LogTestForm> m_form;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Returns the full path. The file closes when the function ends, so the bytes are written
    // before a load starts. QVERIFY returns without a value, which does not compile here, hence
    // qFatal.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }
    // The load has run by the time trigger() returns, so callers check its results at once. An
    // empty name makes it a cancelled dialog.
    void load(const QString &fileName)
    {
        m_form->logFileName = fileName;
        m_form->actTraceLoadLog->trigger();
    }

private Q_SLOTS:
    // Runs before each test function and each data row of oddFiles(), so every one starts with a
    // new form and a new folder with no settings file in it yet.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_form = std::make_unique<LogTestForm>(UserSettingsFile(path(QStringLiteral("settings"))));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        // The form goes first, while the folder with its settings file still exists.
        m_form.reset();
        m_dir.reset();
    }

    void loadBringsTheMessagesIn()
    {
        QVERIFY(m_form->actTraceLoadLog->isEnabled());
        QVERIFY(!m_form->actTraceSaveLog->isEnabled());
        // Pause and the Tx panel are put into a state the load has to undo; otherwise the checks
        // at the end would pass without it doing anything.
        m_form->actTracePause->setChecked(true);
        m_form->statusBar->setPanelText(1, QStringLiteral("Tx: 12"));
        load(writeFile(QStringLiteral("a.log"), ValidLog));
        QCOMPARE(m_form->dialogsSaving, QList<bool>{false});
        QVERIFY(m_form->messages.isEmpty());
        QCOMPARE(m_form->MessageList().Count(), 3);
        QCOMPARE(m_form->traceForm->RowCount(), 2); // per identifier: Rx 123 and Tx 18FEF100x
        QCOMPARE(m_form->traceForm->Model()->data(m_form->traceForm->Model()->index(0, 6)).toString(),
                 QStringLiteral("2"));
        QVERIFY(m_form->actTraceSaveLog->isEnabled());
        QVERIFY(!m_form->actTracePause->isChecked());
        QCOMPARE(m_form->statusBar->panelText(1), QStringLiteral("Tx: 0"));
    }

    void saveWritesEveryMessage()
    {
        load(writeFile(QStringLiteral("a.log"), ValidLog));
        m_form->logFileName = path(QStringLiteral("saved.log"));
        m_form->actTraceSaveLog->trigger();
        QCOMPARE(m_form->dialogsSaving.last(), true);
        QVERIFY(m_form->messages.isEmpty());
        QFile file(path(QStringLiteral("saved.log")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 8 + 3 + 1); // header, messages, nothing after the last line end
        // Index 8 is the first line after the eight header lines. The third message is the one at
        // 0.400, because the line with dlc 9 never entered the list.
        QCOMPARE(lines[8], QByteArray("      0.100  Rx   Std        123   2   01 FF \r"));
        QCOMPARE(lines[10], QByteArray("      0.400  Rx   Std        123   1   0A \r"));

        // Saved and loaded again: the same messages.
        load(path(QStringLiteral("saved.log")));
        QCOMPARE(m_form->MessageList().Count(), 3);
        // The saved lines carry no count, so the 2 is worked out anew on loading: this is the
        // second message from 123.
        QCOMPARE(m_form->MessageList().Get(2)->count, 2u);
    }

    void saveFailureShowsTheErrorBox()
    {
        load(writeFile(QStringLiteral("a.log"), ValidLog));
        m_form->logFileName = path(QStringLiteral("no-such-folder/saved.log"));
        m_form->actTraceSaveLog->trigger();
        QCOMPARE(m_form->messages, QStringList{WriteError});
    }

    void cancelledDialogsChangeNothing()
    {
        load(writeFile(QStringLiteral("a.log"), ValidLog));
        load(QString());
        m_form->logFileName.clear();
        m_form->actTraceSaveLog->trigger();
        // One entry for each trigger shows that every dialog was really asked for, and that the
        // empty name is what stopped the action.
        QCOMPARE(m_form->dialogsSaving, (QList<bool>{false, false, true}));
        QCOMPARE(m_form->MessageList().Count(), 3);
        QVERIFY(m_form->messages.isEmpty());
    }

    void oddFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // null: no file of that name
        QTest::addColumn<QString>("message");  // the error box; empty: none
        QTest::addColumn<int>("messages");     // in the list afterwards; -1: as before
        // %1 stands for the file's path, which only the test itself knows.
        const QString noLog = QStringLiteral("Trelvano|%1 is not a log file Trelvano can read (%2).");
        QTest::newRow("missing file") << "missing.log" << QByteArray() << ReadError << -1;
        QTest::newRow("a folder") << "folder" << QByteArray() << ReadError << -1;
        // An empty byte array is not a null one: this file is created with no bytes, whereas the
        // null in the rows above creates none.
        QTest::newRow("empty file") << "empty.log" << QByteArray("")
                                    << noLog.arg(QStringLiteral("%1"), QStringLiteral("it holds no line"))
                                    << -1;
        // Comments alone still make a readable log: no error box, and the old messages give way to
        // an empty list.
        QTest::newRow("header only") << "header.log" << QByteArray("; one\r\n;\r\n") << QString() << 0;
        QTest::newRow("binary") << "binary.log" << QByteArray("\x00\x01\xff\xfe\r\n\x7f ELF\x00\x00\x02\n", 15)
                                << noLog.arg(QStringLiteral("%1"), QStringLiteral("line 1: \"....\""))
                                << -1;
        QTest::newRow("invalid lines skipped")
            << "mixed.log"
            << QByteArray("1.0 Rx Std 100 1\r\n"          // data byte missing
                          "1.0 Qx Std 100 0\r\n"          // no direction
                          "abc Rx Std 100 0\r\n"          // no time
                          "2.0 rx eXt 1ab 1 ff ; note\n"  // a ';' makes it a comment
                          "3.0 RX eXt 1ab 1 ff\n")        // valid, any case
            << QString() << 1;
    }

    void oddFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(int, messages);
        load(writeFile(QStringLiteral("a.log"), ValidLog));
        const TMsgListEntry *first = m_form->MessageList().Get(0);
        if (name == QLatin1String("folder"))
            QVERIFY(QDir(m_dir->path()).mkdir(name));
        else if (!bytes.isNull())
            writeFile(name, bytes);
        load(path(name));
        QCOMPARE(m_form->messages, message.isEmpty() ? QStringList() : QStringList{message.contains(QLatin1String("%1")) ? message.arg(path(name)) : message});
        if (messages < 0) {
            // The trace stays as it was, its rows still pointing at live entries.
            QCOMPARE(m_form->MessageList().Count(), 3);
            // Compares the address, not the contents, to catch a list that was emptied and filled
            // again with equal messages.
            QCOMPARE(m_form->MessageList().Get(0), first);
            QCOMPARE(m_form->traceForm->RowCount(), 2);
            QCOMPARE(m_form->traceForm->Model()->Entry(0)->msg.id, 0x123u);
        } else {
            // One number serves for messages and rows because these files yield at most one
            // message; a repeated identifier would make fewer rows than messages.
            QCOMPARE(m_form->MessageList().Count(), messages);
            QCOMPARE(m_form->traceForm->RowCount(), messages);
        }
    }

    void headerOnlyLeavesSaveDisabled()
    {
        load(writeFile(QStringLiteral("header.log"), "; only a header\r\n"));
        QCOMPARE(m_form->MessageList().Count(), 0);
        // Save depends on there being messages, not on the load having succeeded.
        QVERIFY(!m_form->actTraceSaveLog->isEnabled());
    }

    void loadedTraceCanBeSearched()
    {
        load(writeFile(QStringLiteral("a.log"), ValidLog));
        QVERIFY(m_form->actTraceFind->isEnabled());
        QVERIFY(!m_form->actTraceFindNext->isEnabled());
        m_form->traceForm->runFindDialog = [](TFindMsgDialog &) { return true; }; // preset 0: no match
        // A disabled action ignores trigger(), so Find Next is enabled by hand to get at what it
        // does without criteria.
        m_form->actTraceFindNext->setEnabled(true);
        m_form->actTraceFindNext->trigger(); // without criteria Find Next is Find
        QVERIFY(m_form->traceForm->FindValid());
        QCOMPARE(m_form->traceForm->FindId(), 0u);
        m_form->traceForm->SetFindCriteria(0x18FEF100, true);
        m_form->actTraceFindNext->trigger();
        // 123 holds row 0, so the search has to move the cursor to row 1 for 18FEF100.
        QCOMPARE(m_form->traceForm->vstMessages->currentIndex().row(), 1);
    }
};

QTEST_MAIN(TraceLogTest)
#include "tracelog_qtest.moc"
