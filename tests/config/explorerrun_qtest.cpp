// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: a script and a filter added through the configuration explorer,
// the configuration saved, and trelvano-run measuring with both - the script
// sends two messages at the start, the filter keeps one of them out of the
// trace.

#include "config/configfile.h"
#include "config/configunit.h"
#include "filters/filterconfigunit.h"
#include "filters/messagefilter.h"
#include "generator/generatorlist.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray SenderScript = "procedure OnStart;\r\n"
                                "var msg: TScriptMsg;\r\n"
                                "begin\r\n"
                                "  msg.id := $100;\r\n"
                                "  msg.dlc := 1;\r\n"
                                "  msg.ext := false;\r\n"
                                "  msg.data[0] := 7;\r\n"
                                "  SendMessage(msg);\r\n"
                                "  msg.id := $200;\r\n"
                                "  SendMessage(msg);\r\n"
                                "  Write('script sent 100 and 200');\r\n"
                                "end;\r\n";

// The explorer with its open dialog and filter dialog driven by the test.
class ScriptedConfigForm final : public TConfigForm {
public:
    using TConfigForm::TConfigForm;
    QString scriptFile;

protected:
    QString chooseScriptFile() override { return scriptFile; }
    bool execFilterDialog(TFilterConfigDialog &dialog) override
    {
        // As a user would: a name, then identifier 100 typed and added.
        dialog.edtFilterName->setText(QStringLiteral("Only 100"));
        dialog.EdtID->setText(QStringLiteral("100"));
        dialog.btnAdd->click();
        return true;
    }
};

} // namespace

class ExplorerRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scriptAndFilterAddedInTheExplorerActOnTheMeasurement()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString scriptPath = dir.filePath(QStringLiteral("sender.pas"));
        {
            QFile file(scriptPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(SenderScript);
        }

        TGeneratorList generator;
        TMessageFilterManager filters;
        ConfigFile config(generator, filters, UserSettingsFile::disabled());
        bool modified = false;
        {
            ScriptedConfigForm explorer(config.ConfigExplorer, filters);
            connect(&explorer, &TConfigForm::configModified, this, [&] { modified = true; });
            explorer.scriptFile = scriptPath;
            explorer.MnuAddScript->trigger();
            explorer.MnuAddFilter->trigger();
        }
        QVERIFY(modified);
        QCOMPARE(config.ConfigExplorer.Scripts, QStringList{scriptPath});
        QCOMPARE(filters.Count(), 1);
        const QString configPath = dir.filePath(QStringLiteral("explorer.trx"));
        config.SaveConfiguration(configPath);

        QProcess run;
        run.setWorkingDirectory(dir.path());
        run.start(QStringLiteral(TRELVANO_RUN_PATH),
                  {configPath, QStringLiteral("--duration"), QStringLiteral("0.3"), QStringLiteral("--log"),
                   QStringLiteral("trace.log")});
        QVERIFY(run.waitForFinished(30000));
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        QCOMPARE(run.exitCode(), 0);
        QVERIFY2(out.contains(QStringLiteral("script sent 100 and 200")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Tx: 2  Rx: 2  Traced: 3")), qPrintable(out));

        QFile log(dir.filePath(QStringLiteral("trace.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList messages;
        for (const QString &line : QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1Char(';')))
                messages << line.simplified().section(QLatin1Char(' '), 1); // without the time
        }
        // Transmitted frames are never filtered; of the received ones only 100 passes.
        QCOMPARE(messages, (QStringList{"Tx Std 100 1 07", "Rx Std 100 1 07", "Tx Std 200 1 07"}));
    }
};

QTEST_MAIN(ExplorerRunTest)
#include "explorerrun_qtest.moc"
