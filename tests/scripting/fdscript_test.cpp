// SPDX-License-Identifier: GPL-3.0-or-later
// Scripts receive CAN FD frames in OnFdMessage and send them with
// SendFdMessage; OnMessage sees classic frames only.

#include "main/measurement.h"
#include "main/measurementpartsstore.h"

#include "can/loopbackdriver.h"
#include "config/explorersettings.h"
#include "main/measurementview.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// OnStart sends one valid frame and one with a DLC code out of range. OnFdMessage answers id 1
// with id 2 and leaves id 2 unanswered, so the chain ends after two frames. OnMessage counts
// classic frames, which must stay at 0.
const QByteArray fdScript = R"(
var classic: Integer;
procedure OnStart;
var msg: TScriptFdMsg;
    i: Integer;
begin
  msg.id := 1;
  msg.dlc := 9;
  msg.ext := False;
  msg.brs := True;
  msg.esi := False;
  for i := 0 to 63 do
    msg.data[i] := i + 100;
  SendFdMessage(msg);
  msg.dlc := 16;
  SendFdMessage(msg);
end;
procedure OnFdMessage(msg: TScriptFdMsg);
begin
  Write('fd ' + IntToStr(msg.id) + ' dlc ' + IntToStr(msg.dlc) + ' len ' + IntToStr(msg.len) +
        ' last ' + IntToStr(msg.data[msg.len - 1]) + ' byte12 ' + IntToStr(msg.data[12]) +
        ' brs ' + IntToStr(Ord(msg.brs)) + ' ext ' + IntToStr(Ord(msg.ext)));
  if msg.id < 2 then
  begin
    msg.id := msg.id + 1;
    msg.dlc := 15;
    msg.ext := True;
    msg.brs := False;
    SendFdMessage(msg);
  end;
end;
procedure OnMessage(msg: TScriptMsg);
begin
  Inc(classic);
end;
procedure OnStop;
begin
  Write('classic ' + IntToStr(classic));
end;
)";

} // namespace

TEST(FdScript, ReceivesAndSendsCanFdFrames)
{
    // QCoreApplication keeps references to argc and argv, so they are static, and the object is
    // never deleted. An instance made by another test of the same program is reused.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_scripting";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fd.pas"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fdScript);
    // Closing flushes the script to disk before the measurement loads it by its path.
    file.close();

    ExplorerSettings explorer;
    explorer.CanName = QStringLiteral("Loopback CAN");
    explorer.CanHardware = hwLoopback;
    explorer.CanChannel = 1;
    explorer.CanBaudrate = 2;
    explorer.Scripts << path;
    TSilentMeasurementView view;
    TMeasurementPartsStore store;
    TMeasurement measurement(view, store.parts(explorer));
    ASSERT_TRUE(measurement.Start());
    // OnStop writes its line during the stop, so the output is read only afterwards.
    measurement.Stop();

    // The lines dropped here tell about the measurement itself; error lines are kept, since the
    // refused frame is part of the expectation.
    QStringList lines;
    for (const QString &line : store.output.lines())
        if (!line.startsWith("Start of measurement at ") && !line.startsWith("Using ") &&
            !line.startsWith("End of measurement at "))
            lines << line;
    // The refusal comes first because it is written while OnStart still runs. DLC code 9 means 12
    // bytes, so the last one is data[11] = 11 + 100 = 111. The script had also set data[12], to
    // 112, but it arrives as 0. The answer sends the received array on with code 15, or 64 bytes,
    // so its data[63] is 0 as well.
    EXPECT_EQ(lines, (QStringList{
                         "[ERROR] SendFdMessage: the DLC code 16 is above 15; the frame was not sent.",
                         "fd 1 dlc 9 len 12 last 111 byte12 0 brs 1 ext 0",
                         "fd 2 dlc 15 len 64 last 0 byte12 0 brs 0 ext 1", // the bytes beyond 12 came as 0
                         "classic 0",
                     }))
        << lines.join('\n').toStdString();
    // The frame with code 16 must not be counted, which leaves ids 1 and 2.
    EXPECT_EQ(measurement.RxCount(), 2u);
    // Guards the access to index 3, the last entry, which must be the extended answer frame with
    // its full 64 bytes.
    ASSERT_EQ(store.messageList.Count(), 4);
    EXPECT_TRUE(store.messageList.Get(3)->msg.fd && store.messageList.Get(3)->msg.ext);
    EXPECT_EQ(EntryLength(*store.messageList.Get(3)), 64);
}
