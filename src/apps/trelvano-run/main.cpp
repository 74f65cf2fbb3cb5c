// SPDX-License-Identifier: GPL-3.0-or-later
// trelvano-run CONFIG [--duration SECONDS] [--log FILE [--log-format NAME]]
//              [--replay FILE [--speed X] [--loop]]...
//
// Runs one measurement of a configuration without windows: the interface,
// scripts, filters and generator list come from the file; every line of the
// output window is printed; each byte on standard input is a key press.
// Exit codes: 0 done, 1 start aborted, the log file not fully written or the
// measurement stopped for want of memory, 2 bad arguments, a configuration
// that cannot be loaded or a log file that cannot be written where asked.

#include "consoleview.h"
#include "terminalmode.h"

#include "config/configfile.h"
#include "config/configstore.h"
#include "main/commandline.h"
#include "main/decimalseparator.h"
#include "main/logdestination.h"
#include "main/measurement.h"
#include "main/measurementpartsstore.h"
#include "main/runoptions.h"
#include "main/stopsignals.h"
#include "scripting/scripthandler.h"
#include "scripting/scriptwatchdog.h"
#include "trace/logformats.h"
#include "trace/logrecorder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <unistd.h>

namespace {

// Hands every byte read from standard input to the key-press sequence; at the
// end of input it stops watching and the run goes on.
void watchKeys(QSocketNotifier &notifier, TMeasurement &measurement)
{
    QObject::connect(&notifier, &QSocketNotifier::activated, [&notifier, &measurement] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                measurement.KeyPress(buffer[i]);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            notifier.setEnabled(false);
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    if (const int answered = AnswerHelpOrVersion(CommandLineArguments(argc, argv), ProgramHelp()); answered >= 0)
        return answered;
    QCoreApplication app(argc, argv);
    SetProcessDecimalSeparator();
    // A reader that goes away (trelvano-run ... | head) must not kill the run
    // with the terminal still raw, nor must a file size limit (ulimit -f) in
    // the middle of a line: writes then simply fail, and are reported.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    TRunOptions options;
    QString error;
    if (!parseRunArguments(app.arguments().mid(1), options, error)) {
        return UsageError(ProgramHelp(), error);
    }

    TMeasurementPartsStore store;
    // A tool run must not change which configuration the program reopens.
    ConfigFile config(store.generator.List(), store.filters, UserSettingsFile::disabled());

    // Both names are taken relative to where the tool was started; loading
    // makes the configuration's folder the current directory.
    const QString configPath = QFileInfo(options.configFile).absoluteFilePath();
    if (!options.logFile.isEmpty())
        options.logFile = QFileInfo(options.logFile).absoluteFilePath();
    for (TRunReplay &replay : options.replays)
        replay.file = QFileInfo(replay.file).absoluteFilePath();
    try {
        if (!QFileInfo(configPath).isFile() || !config.LoadConfiguration(configPath)) {
            printError(QStringLiteral("Configuration file not found: ") + options.configFile);
            return 2;
        }
    } catch (const ConfigError &e) {
        printError(QStringLiteral("Could not load configuration file %1: %2").arg(options.configFile, e.message()));
        return 2;
    }
    config.ConfigFileName = configPath;
    // The command line's replays play besides the configuration's (a missing
    // file is reported at the start, as for those).
    for (const TRunReplay &replay : std::as_const(options.replays)) {
        TReplayEntry entry;
        entry.file = replay.file;
        entry.speed = replay.speed;
        entry.loop = replay.loop;
        config.ConfigExplorer.Replays.append(entry);
    }

    // The log's place is checked before anything runs: a measurement that
    // cannot be recorded is not started.
    if (!options.logFile.isEmpty()) {
        QList<TProtectedFile> protectedFiles{{configPath, QStringLiteral("the configuration file")}};
        for (const QString &script : std::as_const(config.ConfigExplorer.Scripts))
            protectedFiles.append({script, QStringLiteral("a script of the configuration")});
        for (const QString &database : std::as_const(config.ConfigExplorer.Databases))
            protectedFiles.append({database, QStringLiteral("a database of the configuration")});
        for (const TReplayEntry &replay : std::as_const(config.ConfigExplorer.Replays))
            protectedFiles.append({replay.file, QStringLiteral("a replayed log")});
        if (const QString problem = logDestinationProblem(options.logFile, protectedFiles); !problem.isEmpty()) {
            printError(QStringLiteral("Cannot write the log file %1: %2.").arg(options.logFile, problem));
            return 2;
        }
    }

    TConsoleView view(configPath);
    store.output.setObserver(&view);
    TMeasurement measurement(view, store.parts(config.ConfigExplorer));

    // Signals and the end of --duration also interrupt a script that is
    // running at that moment (an endless loop in OnStart or OnMessage), so
    // they take effect even while the event loop does not run.
    TStopSignals stopSignals(&store.scripts.Watchdog());
    QObject::connect(&stopSignals, &TStopSignals::stopRequested, &app, &QCoreApplication::quit);
    if (options.durationMs >= 0)
        stopSignals.stopAfter(std::chrono::milliseconds(options.durationMs));

    // The measurement stops by itself when the trace runs out of memory.
    QObject::connect(&measurement, &TMeasurement::stoppedByItself, &app, &QCoreApplication::quit);

    TRawTerminal terminal(STDIN_FILENO); // before the start: no key typed meanwhile is echoed
    if (!measurement.Start()) {
        terminal.restore();
        view.finishOutput();
        return 1;
    }

    // The log is written as the frames come, from those the start traced on,
    // so that a kill or a full disk keeps what came before.
    TLogRecorder recorder(options.logFormat);
    bool logFailed = false;
    QObject::connect(&recorder, &TLogRecorder::writeFailed, [&](const QString &reason) {
        logFailed = true;
        printError(QStringLiteral("Could not write the log file %1: %2. It holds the frames before.")
                       .arg(options.logFile, reason));
    });
    if (!options.logFile.isEmpty()) {
        if (!recorder.open(options.logFile, store.messageList) && !logFailed) {
            measurement.Stop();
            terminal.restore();
            printError(QStringLiteral("Cannot write the log file %1: %2.").arg(options.logFile, recorder.errorText()));
            view.finishOutput();
            return 2;
        }
        measurement.SetTraceRecorder(&recorder);
    }

    QSocketNotifier keys(STDIN_FILENO, QSocketNotifier::Read);
    watchKeys(keys, measurement);
    // A stop requested during the start (OnStart interrupted) waits in the
    // pipe and ends the loop at once.
    app.exec();

    keys.setEnabled(false);
    terminal.restore();
    measurement.Stop();
    measurement.SetTraceRecorder(nullptr);

    int exitCode = measurement.StoppedOutOfMemory() ? 1 : 0;
    if (!options.logFile.isEmpty()) {
        recorder.close();
        if (logFailed) {
            exitCode = 1;
        } else {
            const TLogSaveReport report{recorder.leftOut(), recorder.firstLeftOut()};
            if (const QString leftOut = report.leftOutText(); !leftOut.isEmpty())
                view.outputLineAdded(leftOut);
        }
    }
    view.outputLineAdded(runSummaryLine(measurement.TxCount(), measurement.RxCount(), store.messageList.Count()));
    store.output.setObserver(nullptr);
    view.finishOutput();
    return exitCode;
}
