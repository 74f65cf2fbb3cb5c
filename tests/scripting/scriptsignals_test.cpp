// SPDX-License-Identifier: GPL-3.0-or-later
// The signal routines. Every script file below tests/scripting/signals is
// compiled as a measurement compiles it, against the fixture databases, then
// gets OnStart, the frames its comments list and OnStop; the expectations
// are written in the file (support/scriptexpectations.h), and further:
//   // frame: ID[x] DLC BYTES...     a received frame (hex; x: extended id)
//   // fd frame: ID[x] DLC BYTES...  a received CAN FD frame (DLC: its code; BYTES as many as given)
//   // databases: FILE...            the databases (default signals.dbc; none when empty)
// A frame the script sends is an output line: "sent [CAN FD ]ID [BRS ]LENGTH: BYTES" (at most the first
// three and the last two bytes, "..." between).

#include "scripting/scriptengine.h"

#include "can/candriver.h"
#include "can/canmsg.h"
#include "database/databaseset.h"
#include "database/dbcreader.h"
#include "main/outputlines.h"
#include "support/scriptexpectations.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::path(TEST_DATA_DIR) / "signals";

struct SignalScript {
    std::string name;
    fs::path path;
};

void PrintTo(const SignalScript &script, std::ostream *os)
{
    *os << script.name;
}

std::vector<SignalScript> findScripts()
{
    std::vector<SignalScript> scripts;
    for (const auto &entry : fs::directory_iterator(kFolder))
        if (entry.path().extension() == ".pas")
            scripts.push_back({entry.path().filename().string(), entry.path()});
    std::sort(scripts.begin(), scripts.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    return scripts;
}

// A frame of a "frame:" or "fd frame:" line; msg.fd tells which.
TCanFdMsg parseFrame(const std::string &text, bool fd)
{
    std::istringstream in(text);
    std::string id;
    int dlc = 0;
    in >> id >> dlc;
    TCanFdMsg frame;
    TCanMsg &msg = frame.msg;
    msg.ext = !id.empty() && id.back() == 'x';
    if (msg.ext)
        id.pop_back();
    msg.id = uint32_t(std::stoul(id, nullptr, 16));
    msg.dlc = uint8_t(dlc);
    msg.fd = fd;
    std::string byte;
    for (int i = 0; i < (fd ? 64 : 8) && in >> byte; ++i)
        (fd ? frame.data : msg.data)[i] = uint8_t(std::stoul(byte, nullptr, 16));
    return frame;
}

class CollectingObserver final : public TOutputLinesObserver {
public:
    explicit CollectingObserver(std::vector<std::string> &lines) : m_lines(lines) {}
    void outputLineAdded(const QString &line) override { m_lines.push_back(line.toStdString()); }
    void outputLinesCleared() override {}

private:
    std::vector<std::string> &m_lines;
};

// Writes every frame sent as a line among the script's own.
class SentFramesDriver final : public TCanDriver {
public:
    explicit SentFramesDriver(std::vector<std::string> &lines) : TCanDriver(hwLoopback, 1), m_lines(lines) { Connect(); }
    bool Transmit(const TCanMsg &msg) override
    {
        m_lines.push_back("sent " + describe(msg, msg.data, msg.dlc));
        return true;
    }
    bool TransmitFd(const TCanFdMsg &msg) override
    {
        m_lines.push_back("sent CAN FD " + describe(msg.msg, msg.data, msg.Length()));
        return true;
    }

private:
    static std::string describe(const TCanMsg &msg, const uint8_t *data, int length)
    {
        char text[32];
        std::snprintf(text, sizeof text, msg.ext ? "%08X" : "%03X", unsigned(msg.id));
        std::string line = std::string(text) + (msg.ext ? "x " : " ") + (msg.brs ? "BRS " : "") +
                           std::to_string(length) + ":";
        for (int i = 0; i < length; ++i) {
            if (i >= 3 && i < length - 2) {
                line += " ...";
                i = length - 3;
                continue;
            }
            std::snprintf(text, sizeof text, " %02X", data[i]);
            line += text;
        }
        return line;
    }
    std::vector<std::string> &m_lines;
};

class SignalScriptFile : public ::testing::TestWithParam<SignalScript> {};

TEST_P(SignalScriptFile, RunsAsExpected)
{
    const SignalScript &file = GetParam();
    const std::string source = readScriptFile(file.path);
    const ScriptExpectations expected = ScriptExpectations::parse(source);

    std::vector<std::string> databaseFiles{"signals.dbc"};
    std::vector<TCanFdMsg> frames;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        if (auto names = ScriptExpectations::directive(line, "// databases:")) {
            databaseFiles.clear();
            std::istringstream in(*names);
            for (std::string name; in >> name;)
                databaseFiles.push_back(name);
        } else if (auto frame = ScriptExpectations::directive(line, "// frame:")) {
            frames.push_back(parseFrame(*frame, false));
        } else if (auto fdFrame = ScriptExpectations::directive(line, "// fd frame:")) {
            frames.push_back(parseFrame(*fdFrame, true));
        }
    }
    TDatabaseSet databases;
    for (const std::string &name : databaseFiles) {
        TDbReadResult read = readDbcFile((kFolder / name).string());
        ASSERT_TRUE(read.database) << name;
        for (const TDbProblem &problem : read.problems)
            ADD_FAILURE() << problem.toString();
        read.database->fileName = name;
        databases.add(read.database);
    }

    ScriptResult result;
    TOutputLines output;
    CollectingObserver collector(result.output);
    output.setObserver(&collector);
    SentFramesDriver driver(result.output);
    TCustomPascalScript script;
    script.Output = &output;
    script.Driver = &driver;
    script.SetDatabases(databaseFiles.empty() ? nullptr : &databases);
    script.FileName = QString::fromStdString(file.name);
    result.compiled = script.compileText(QByteArray::fromStdString(source + "begin end."));
    for (int i = 0; i < script.messageCount(); ++i)
        result.messages.push_back(TCustomPascalScript::messageLine(script.message(i)).toStdString());
    if (result.compiled) {
        try {
            script.RunOnStart();
            for (const TCanFdMsg &frame : frames) {
                if (frame.msg.fd)
                    script.RunOnFdMessage(toScriptFdMsg(frame));
                else
                    script.RunOnMessage(toScriptMsg(frame.msg));
            }
            script.RunOnStop();
        } catch (const EScriptRuntimeError &error) {
            result.runtimeError = error.what();
        }
    }
    expectScriptResult(file.name, expected, result);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalScriptFile, ::testing::ValuesIn(findScripts()), scriptCaseName<SignalScript>);

} // namespace
