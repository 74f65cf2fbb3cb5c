// SPDX-License-Identifier: GPL-3.0-or-later
// Load Log File and Save Log File in the main window with the other tools'
// formats: the save dialog's filter chooses the format, loading recognises it
// by the content, and skipped lines are told in the output window.

#include "config/usersettings.h"
#include "main/mainunit.h"
#include "main/outputunit.h"
#include "trace/logformats.h"
#include "trace/messagelist.h"
#include "trace/traceunit.h"

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers the window's dialogs from its fields, so loading and saving run to their end with no
// modal box waiting for a user. A test sets fileName and format, calls the action's method and
// then looks at messages, which gathers over the whole test and is not cleared between steps.
class LogDialogForm final : public TMainForm {
public:
    using TMainForm::TMainForm;
    QString fileName;
    TLogFormat format = TLogFormat::Trelvano;
    QStringList messages;

protected:
    // The flag is ignored: loading and saving get the same fileName, so a test has to change it
    // between a load and a save or it would write over the file it has just read.
    QString chooseLogFileName(bool, TLogFormat &chosen) override
    {
        chosen = format;
        return fileName;
    }
    void showMessage(QMessageBox::Icon, const QString &, const QString &text) override { messages << text; }
    QMessageBox::StandardButton askQuestion(const QString &, QMessageBox::StandardButtons) override
    {
        return QMessageBox::No;
    }
};

} // namespace

class LogFileActionsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCandumpFileLoadsWithItsSkippedLinesToldAndSavesAsAsc()
    {
        QTemporaryDir dir;
        LogDialogForm form(UserSettingsFile(dir.filePath(QStringLiteral("settings"))));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        form.fileName = dir.filePath(QStringLiteral("capture.log"));
        QFile file(form.fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The second line has an identifier of two digits and is the one skipped, so three lines
        // give two messages. The T at the end marks the third frame as sent.
        file.write("(1700000000.000000) can0 123#0102\n(1700000000.100000) can0 12#01\n"
                   "(1700000000.200000) can0 18FEF100#AABB T\n");
        file.close();
        form.actTraceLoadLogExecute();
        QVERIFY(form.messages.isEmpty());
        QCOMPARE(form.MessageList().Count(), 2);
        QCOMPARE(form.traceForm->RowCount(), 2);
        QVERIFY(form.OutputForm->OutputLines().lines().contains(
            QStringLiteral("Skipped 1 line of the log file that could not be read (the first is line 2).")));

        form.fileName = dir.filePath(QStringLiteral("capture.asc"));
        form.format = TLogFormat::VectorAsc;
        form.actTraceSaveLogExecute();
        QVERIFY(form.messages.isEmpty());
        QFile saved(form.fileName);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY2(text.startsWith("date "), text.constData());
        // Times count from the first message: 1700000000.200000 less 1700000000.000000 gives
        // 0.200000. The extended identifier gets an x, and the T of the candump line has become
        // Tx.
        QVERIFY2(text.contains("   0.200000 1  18FEF100x       Tx   d 2 AA BB"), text.constData());

        form.fileName = dir.filePath(QStringLiteral("missing.trc"));
        form.actTraceLoadLogExecute();
        // Comparing the whole list also proves that this is the first box of the test.
        QCOMPARE(form.messages, QStringList{QStringLiteral(
                                    "Could not read the log file. Make sure it is a Trelvano log file and try again.")});
        QCOMPARE(form.MessageList().Count(), 2); // the trace stays as it was

        // Records the trace does not hold are named in the output window, one line per kind.
        form.fileName = dir.filePath(QStringLiteral("status.trc"));
        QFile trc(form.fileName);
        QVERIFY(trc.open(QIODevice::WriteOnly));
        trc.write(";$FILEVERSION=1.1\n"
                  "     1)      1059.9  Rx         0300  2  00 11\n"
                  "     2)      1060.0  Warng  00000001  4  00 00 00 04 BUSHEAVY\n"
                  "     3)      1061.0  Tx         0123  2  RTR\n");
        trc.close();
        // Emptied so that the comparison with the whole output below sees the lines of this load
        // alone.
        form.OutputForm->OutputLines().Clear();
        form.actTraceLoadLogExecute();
        QCOMPARE(form.MessageList().Count(), 2);
        QCOMPARE(form.OutputForm->OutputLines().lines(),
                 QStringList{QStringLiteral(
                     "Left out bus status records of the log file, which the trace does not hold: 1 (the first is line 3).")});
    }

    void framesAFormatCannotHoldAreLeftOutAndTold()
    {
        QTemporaryDir dir;
        LogDialogForm form(UserSettingsFile(dir.filePath(QStringLiteral("settings"))));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The own format keeps a standard identifier above 7FF; candump cannot.
        form.fileName = dir.filePath(QStringLiteral("own.log"));
        QFile file(form.fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The identifiers are hexadecimal: 800 is 2048, one more than 7FF, the highest that 11
        // bits hold.
        file.write("      1.000  Rx   Std        123   1   01 \r\n      2.000  Rx   Std        800   1   02 \r\n");
        file.close();
        form.actTraceLoadLogExecute();
        QCOMPARE(form.MessageList().Count(), 2);

        form.fileName = dir.filePath(QStringLiteral("dump.log"));
        form.format = TLogFormat::Candump;
        form.actTraceSaveLogExecute();
        QVERIFY(form.messages.isEmpty());
        QVERIFY(form.OutputForm->OutputLines().lines().contains(QStringLiteral(
            "Left out 1 frame that the log format cannot hold: an identifier beyond 11 bits (standard) or 29 bits "
            "(extended), a remote, error or CAN FD frame where the format has no line for it, or a time beyond its "
            "range (the first is message 2).")));
        QFile saved(form.fileName);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Only message 1 is in the file: its time 1.000 is written with ten digits before the
        // point and six after it, and Rx has become R.
        QCOMPARE(saved.readAll(), QByteArray("(0000000001.000000) can0 123#01 R\r\n"));
    }
};

QTEST_MAIN(LogFileActionsTest)
#include "logfileactions_qtest.moc"
