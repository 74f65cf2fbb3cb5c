// SPDX-License-Identifier: GPL-3.0-or-later
// trelvano-script: compiles (check) or runs (run) one script file.
//
//   trelvano-script check FILE [--db DBC ...]
//   trelvano-script run FILE [--db DBC ...] [--loopback] [--duration MS]
//
// Exit codes: 0 done, 1 compile failed, 2 file not readable or bad usage,
// 3 the run had a script runtime error.

#include "can/canmsg.h"
#include "can/loopbackdriver.h"
#include "database/databaseset.h"
#include "database/dbcreader.h"
#include "main/commandline.h"
#include "main/decimalseparator.h"
#include "main/outputlines.h"
#include "main/stopsignals.h"
#include "scripting/scriptengine.h"
#include "scripting/scripthandler.h"
#include "scripting/scriptwatchdog.h"
#include "timing/timemanager.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitCompileFailed = 1;
constexpr int ExitUnreadable = 2;
constexpr int ExitRuntimeError = 3;

void printLine(FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Prints every line the moment it is added; Clear prints nothing.
class PrintingObserver final : public TOutputLinesObserver {
public:
    void outputLineAdded(const QString &line) override { printLine(stdout, line); }
    void outputLinesCleared() override {}
};

int usage(const QString &message)
{
    return UsageError(ProgramHelp(), message);
}

// Reads every database; false (with the reason on standard error) when one
// cannot be loaded. Problems of a loaded file are printed and do not stop.
bool loadDatabases(const QStringList &files, TDatabaseSet &databases)
{
    for (const QString &file : files) {
        TDbReadResult read = readDbcFile(file.toStdString());
        for (const TDbProblem &problem : read.problems)
            printLine(stderr, QString::fromStdString(problem.toString()));
        if (!read.database) {
            printLine(stderr, QStringLiteral("%1: not a signal database trelvano-script can read").arg(file));
            return false;
        }
        for (const TDbProblem &clash : databases.add(read.database))
            printLine(stderr, QString::fromStdString(clash.toString()));
    }
    return true;
}

int check(const QString &fileName, const TDatabaseSet *databases)
{
    TOutputLines lines;
    PrintingObserver printer;
    lines.setObserver(&printer);
    try {
        return CompileScriptFile(fileName, &lines, databases) ? ExitOk : ExitCompileFailed;
    } catch (const std::exception &error) {
        printLine(stderr, QString::fromUtf8(error.what()));
        return ExitUnreadable;
    }
}

bool anyTimerArmed(const TTimeManager &timeManager)
{
    for (int i = 0; i < timeManager.TimerCount(); ++i)
        if (timeManager.GetTimer(i)->Running)
            return true;
    return false;
}

// Runs the script the way a measurement does: OnStart, timers and received
// frames while a timer is armed (at most durationMs), OnStop.
class ScriptRun final {
public:
    int exec(const QString &fileName, const TDatabaseSet *databases, bool loopback, int durationMs)
    {
        m_script.SetDatabases(databases);
        TOutputLines compileLines;
        try {
            if (!CompileFile(m_script, fileName, &compileLines)) {
                for (const QString &line : compileLines.lines())
                    printLine(stdout, line);
                return ExitCompileFailed;
            }
        } catch (const std::exception &error) {
            printLine(stderr, QString::fromUtf8(error.what()));
            return ExitUnreadable;
        }

        // Every call into the script is bounded by the run's time, and
        // SIGINT, SIGTERM and the end of that time interrupt a running script;
        // the run then still ends in order with OnStop (under the same bound).
        TScriptWatchdog watchdog(durationMs > 0 ? std::chrono::milliseconds(durationMs)
                                                : TScriptWatchdog::DefaultBound);
        m_script.SetWatchdog(&watchdog);
        TStopSignals stopSignals(&watchdog);
        QObject::connect(&stopSignals, &TStopSignals::stopRequested, [this] {
            m_stopRequested = true;
            QCoreApplication::quit();
        });
        if (durationMs > 0)
            stopSignals.stopAfter(std::chrono::milliseconds(durationMs));

        m_output.setObserver(&m_printer);
        m_script.Output = &m_output;
        m_script.RuntimeErrorHandler = [this](const QString &message) { runtimeError(message); };

        m_timeManager = std::make_unique<TTimeManager>();
        if (loopback) {
            m_driver = std::make_unique<TLoopBackDriver>(hwLoopback, 1);
            m_driver->OnMsgReceived = TCanMsgEvent::bind<&ScriptRun::msgReceived>(this);
            m_driver->Connect();
            m_driver->SetTimeManager(m_timeManager.get());
        }
        m_script.Driver = m_driver.get();
        m_script.TimeManager = m_timeManager.get();

        // As in a measurement, OnMessage sees frames only after OnStart.
        m_holding = true;
        m_heldFrames.reserve(TScriptHandler::MaxHeldFrames);
        guarded([this] { m_script.RunOnStart(); });
        m_holding = false;
        for (const TCanMsg &msg : m_heldFrames)
            msgReceived(nullptr, msg);
        if (m_droppedHeldFrames > 0)
            printLine(stderr, QStringLiteral("%1 frames received during OnStart did not reach OnMessage.")
                                  .arg(m_droppedHeldFrames));
        runEventLoop(durationMs);
        guarded([this] { m_script.RunOnStop(); });

        // The stop order of a measurement: timers, script, time manager, driver.
        m_timeManager->FreeTimers();
        m_script.TimeManager = nullptr;
        m_script.Driver = nullptr;
        if (m_driver)
            m_driver->SetTimeManager(nullptr);
        m_timeManager.reset();
        m_driver.reset();
        m_script.SetWatchdog(nullptr);
        return m_runtimeErrors ? ExitRuntimeError : ExitOk;
    }

private:
    void msgReceived(TCanDriver *, const TCanMsg &msg)
    {
        if (!m_holding)
            m_script.RunOnMessage(toScriptMsg(msg));
        else if (m_heldFrames.size() < TScriptHandler::MaxHeldFrames)
            m_heldFrames.push_back(msg);
        else
            ++m_droppedHeldFrames;
    }

    void runtimeError(const QString &message)
    {
        ++m_runtimeErrors;
        printLine(stderr, QStringLiteral("Runtime error: ") + message);
    }

    template <typename F>
    void guarded(F &&run)
    {
        try {
            run();
        } catch (const EScriptRuntimeError &error) {
            runtimeError(QString::fromUtf8(error.what()));
        }
    }

    // Runs timers until none is armed, the time is up or a stop signal came
    // (the stop signals end the loop then).
    void runEventLoop(int durationMs)
    {
        // A stop requested during OnStart waits in the stop signals' pipe.
        QCoreApplication::processEvents();
        if (m_stopRequested || !anyTimerArmed(*m_timeManager) || durationMs <= 0)
            return;
        QTimer poll; // ends the loop once no script timer is armed any more
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!anyTimerArmed(*m_timeManager))
                QCoreApplication::quit();
        });
        poll.start();
        QCoreApplication::exec();
    }

    TCustomPascalScript m_script;
    TOutputLines m_output;
    PrintingObserver m_printer;
    std::unique_ptr<TTimeManager> m_timeManager;
    std::unique_ptr<TCanDriver> m_driver;
    int m_runtimeErrors = 0;
    bool m_stopRequested = false;
    bool m_holding = false;            // during OnStart: frames wait
    std::vector<TCanMsg> m_heldFrames;
    size_t m_droppedHeldFrames = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (const int answered = AnswerHelpOrVersion(CommandLineArguments(argc, argv), ProgramHelp()); answered >= 0)
        return answered;
    QCoreApplication app(argc, argv);
    SetProcessDecimalSeparator();
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(QStringLiteral("No command given."));
    const QString command = args[0];
    if (command != QLatin1String("check") && command != QLatin1String("run"))
        return usage(QStringLiteral("Unknown command: %1").arg(command));
    if (args.size() < 2)
        return usage(QStringLiteral("No script file given."));
    const QString fileName = args[1];
    const bool running = command == QLatin1String("run");

    QStringList databaseFiles;
    bool loopback = false;
    int durationMs = 10000;
    for (int i = 2; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--db") && hasValue) {
            databaseFiles << args[++i];
        } else if (running && arg == QLatin1String("--loopback")) {
            loopback = true;
        } else if (running && arg == QLatin1String("--duration") && hasValue) {
            bool ok = false;
            durationMs = args[++i].toInt(&ok);
            if (!ok || durationMs < 0)
                return usage(QStringLiteral("Invalid duration: %1").arg(args[i]));
        } else if (arg == QLatin1String("--db") || (running && arg == QLatin1String("--duration"))) {
            return usage(QStringLiteral("Option %1 needs a value.").arg(arg));
        } else {
            return usage(IsOptionArgument(arg) ? QStringLiteral("Unknown option: %1").arg(arg)
                                               : QStringLiteral("Unexpected argument: %1").arg(arg));
        }
    }
    TDatabaseSet databases;
    if (!loadDatabases(databaseFiles, databases))
        return ExitUnreadable;
    const TDatabaseSet *known = databaseFiles.isEmpty() ? nullptr : &databases;
    if (!running)
        return check(fileName, known);
    try {
        ScriptRun run;
        return run.exec(fileName, known, loopback, durationMs);
    } catch (const std::exception &error) {
        printLine(stderr, QString::fromUtf8(error.what()));
        return ExitRuntimeError;
    }
}
