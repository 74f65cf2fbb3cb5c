// SPDX-License-Identifier: GPL-3.0-or-later
// A script that answers every frame it receives on the loopback with a new
// one: the chain ends, bounded by the loopback's nesting bound, wherever the
// script runs. One table, one script, the same answer count on every path.

#include "main/measurement.h"
#include "main/measurementpartsstore.h"

#include "can/loopbackdriver.h"
#include "config/explorersettings.h"
#include "main/measurementview.h"
#include "scripttestutil.h"
#include "scripttool.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QByteArray answeringScript = R"(
var count: Integer;
procedure OnStart;
var msg: TScriptMsg;
begin
  msg.id := 1;
  msg.dlc := 0;
  msg.ext := False;
  SendMessage(msg);
end;
procedure OnMessage(msg: TScriptMsg);
begin
  Inc(count);
  msg.id := msg.id + 1;
  SendMessage(msg);
end;
procedure OnStop;
begin
  Write('answered ' + IntToStr(count));
end;
)";

// What the script wrote and how many frames were received, where that is known.
struct Outcome {
    QStringList scriptLines;
    int received = -1;       // -1 where unknown
    bool refusalTold = false; // the measurement's line about refused frames
};

Outcome inTheTool(const QString &path)
{
    const ToolResult r = runTool({"run", path, "--loopback"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return {r.out, -1};
}

Outcome inAMeasurement(const QString &path)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_scripting";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives for the whole test program
    }
    ExplorerSettings explorer;
    explorer.CanName = QStringLiteral("Loopback CAN");
    explorer.CanHardware = hwLoopback;
    explorer.CanChannel = 1;
    explorer.CanBaudrate = 2;
    explorer.Scripts << path;
    TSilentMeasurementView view;
    TMeasurementPartsStore store;
    TMeasurement measurement(view, store.parts(explorer));
    EXPECT_TRUE(measurement.Start());
    measurement.Stop();
    Outcome outcome;
    for (const QString &line : store.output.lines()) {
        if (line.startsWith("[ERROR] The loopback interface refused frames"))
            outcome.refusalTold = true;
        else if (!line.startsWith("Start of measurement at ") && !line.startsWith("Using ")
                 && !line.startsWith("End of measurement at "))
            outcome.scriptLines << line;
    }
    outcome.received = int(measurement.RxCount());
    return outcome;
}

struct Path {
    const char *name;
    std::function<Outcome(const QString &)> run;
};

class AnsweringScript : public testing::TestWithParam<Path> {};

TEST_P(AnsweringScript, EndsAfterTheNestingBound)
{
    ScriptFolder folder;
    const Outcome outcome = GetParam().run(folder.write("echo.pas", answeringScript));
    // The frame of OnStart reaches OnMessage once OnStart has returned; from
    // there every answer nests inside the Transmit of the one before.
    const int answers = TLoopBackDriver::MaxNesting + 1;
    EXPECT_EQ(outcome.scriptLines, QStringList{QStringLiteral("answered %1").arg(answers)});
    if (outcome.received >= 0) {
        EXPECT_EQ(outcome.received, answers);
        EXPECT_TRUE(outcome.refusalTold) << "the refused answer is told once";
    }
}

INSTANTIATE_TEST_SUITE_P(Loopback, AnsweringScript,
                         testing::Values(Path{"TrelvanoScriptRun", inTheTool}, Path{"Measurement", inAMeasurement}),
                         [](const testing::TestParamInfo<Path> &info) { return std::string(info.param.name); });

} // namespace
