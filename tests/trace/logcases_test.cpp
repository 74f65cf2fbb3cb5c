// SPDX-License-Identifier: GPL-3.0-or-later
// Log files as other tools and hand-made variants write them, one small file
// per case in logcases/ with the expected result beside it (NAME.expected):
//
//   # what the case shows
//   format asc                       the format recognised
//   start none | epoch SECONDS | local yyyy-MM-dd hh:mm:ss.ffffff
//   skipped N first LINE [cut]       lines skipped (none when absent)
//   error line LINE                  the file is refused (0: it holds no line)
//   output TEXT                      an output-window line about records left out, in order
//   error offset OFFSET              a binary file is refused for what it holds at OFFSET
//   TIME ID[x] Rx|Tx BYTES...        the frames, times in microseconds

#include "trace/logformats.h"
#include "trace/messagelist.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const QString CaseDir = QStringLiteral(TEST_DATA_DIR "/logcases");

struct Frame {
    int64_t timeUs = 0;
    uint32_t id = 0;
    bool ext = false;
    int32_t direction = 1;
    std::string kind;  // words for another kind than a classic data frame: "remote:3", "error", "canfd brs esi"
    std::vector<uint8_t> data;
    bool operator==(const Frame &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Frame &f)
{
    out << f.timeUs << ' ' << std::hex << std::uppercase << f.id << (f.ext ? "x" : "") << (f.direction ? " Rx" : " Tx");
    if (!f.kind.empty())
        out << ' ' << f.kind;
    for (uint8_t b : f.data)
        out << ' ' << int(b);
    return out << std::dec;
}

struct Expected {
    std::optional<TLogFormat> format;
    int64_t startTime = 0;
    int64_t skipped = 0;
    int64_t firstSkipped = 0;
    bool cut = false;
    std::optional<int64_t> errorLine;
    QStringList output;
    bool errorAtOffset = false;
    std::vector<Frame> frames;
};

// Microseconds since 1970 of "yyyy-MM-dd hh:mm:ss.ffffff" in local time.
int64_t localTime(const QString &date, const QString &time)
{
    const QStringList parts = time.split(QLatin1Char('.'));
    const QDateTime at = QDateTime::fromString(date + QLatin1Char(' ') + parts[0], QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    EXPECT_TRUE(at.isValid()) << date.toStdString() << ' ' << time.toStdString();
    return at.toMSecsSinceEpoch() * 1000 + parts.value(1).leftJustified(6, QLatin1Char('0')).toLongLong();
}

Expected readExpected(const QString &path)
{
    Expected e;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (w[0] == QLatin1String("format")) {
            e.format = LogFormatOfName(w.value(1));
            EXPECT_TRUE(e.format) << line.toStdString();
        } else if (w[0] == QLatin1String("start")) {
            if (w.value(1) == QLatin1String("epoch"))
                e.startTime = int64_t(std::llround(w.value(2).toDouble() * 1e6));
            else if (w.value(1) == QLatin1String("local"))
                e.startTime = localTime(w.value(2), w.value(3));
        } else if (w[0] == QLatin1String("skipped")) {
            e.skipped = w.value(1).toLongLong();
            e.firstSkipped = w.value(3).toLongLong();
            e.cut = w.value(4) == QLatin1String("cut");
        } else if (w[0] == QLatin1String("output")) {
            e.output.append(line.mid(7));
        } else if (w[0] == QLatin1String("error")) {
            e.errorLine = w.value(2).toLongLong();
            e.errorAtOffset = w.value(1) == QLatin1String("offset");
        } else {
            Frame f;
            f.timeUs = w[0].toLongLong();
            QString id = w.value(1);
            f.ext = id.endsWith(QLatin1Char('x'));
            if (f.ext)
                id.chop(1);
            f.id = id.toUInt(nullptr, 16);
            f.direction = w.value(2) == QLatin1String("Tx") ? 0 : 1;
            for (qsizetype i = 3; i < w.size(); ++i) {
                bool hex = false;
                const uint8_t byte = uint8_t(w[i].toUInt(&hex, 16));
                if (hex && w[i].size() == 2)
                    f.data.push_back(byte);
                else
                    f.kind += (f.kind.empty() ? "" : " ") + w[i].toStdString();
            }
            e.frames.push_back(f);
        }
    }
    return e;
}

std::vector<Frame> framesOf(const TMessageList &list)
{
    std::vector<Frame> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMsgListEntry &e = *list.Get(i);
        std::string kind = e.msg.remote ? "remote:" + std::to_string(e.msg.dlc) : e.msg.error ? "error" : "";
        for (const auto &[set, word] : {std::pair{bool(e.msg.fd), "canfd"}, {bool(e.msg.brs), "brs"}, {bool(e.msg.esi), "esi"}})
            if (set)
                kind += (kind.empty() ? "" : " ") + std::string(word);
        out.push_back({e.msg.timestamp, e.msg.id, e.msg.ext, e.direction, kind,
                       std::vector<uint8_t>(EntryData(e), EntryData(e) + EntryLength(e))});
    }
    return out;
}

// The fixture a .expected file describes: the other file of the same base name.
QString fixtureOf(const QFileInfo &expected)
{
    const QStringList found = QDir(CaseDir).entryList({expected.completeBaseName() + QStringLiteral(".*")}, QDir::Files | QDir::CaseSensitive);
    for (const QString &name : found) {
        if (!name.endsWith(QLatin1String(".expected")))
            return QDir(CaseDir).filePath(name);
    }
    return {};
}

} // namespace

TEST(LogCases, EachFileLoadsAsItsExpectationSays)
{
    const QFileInfoList expectations = QDir(CaseDir).entryInfoList({QStringLiteral("*.expected")}, QDir::Files);
    ASSERT_GE(expectations.size(), 20);
    for (const QFileInfo &info : expectations) {
        const QString fixture = fixtureOf(info);
        SCOPED_TRACE(fixture.toStdString());
        ASSERT_FALSE(fixture.isEmpty()) << info.fileName().toStdString();
        const Expected expected = readExpected(info.filePath());

        // A list that holds something, so that a refused file shows it changed nothing.
        TMessageList list;
        TCanMsg before;
        before.id = 0x42;
        list.Add(before, 1);
        list.SetStartTime(123);
        bool rowsCleared = false;
        TLogLoadReport report;
        const bool loaded = LoadLogFile(fixture, list, report, [&] { rowsCleared = true; });

        if (expected.errorLine) {
            EXPECT_FALSE(loaded);
            EXPECT_FALSE(rowsCleared);
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(+list.Get(0)->msg.id, 0x42u);
            EXPECT_EQ(list.StartTime(), 123);
            const QString prefix = QDir::toNativeSeparators(fixture) + QStringLiteral(" is not a log file Trelvano can read (");
            EXPECT_TRUE(report.errorText.startsWith(prefix)) << report.errorText.toStdString();
            const QString where = expected.errorAtOffset  ? QStringLiteral("byte offset %1: ").arg(*expected.errorLine)
                                  : *expected.errorLine == 0 ? QStringLiteral("it holds no line).")
                                                             : QStringLiteral("line %1: \"").arg(*expected.errorLine);
            EXPECT_TRUE(report.errorText.mid(prefix.size()).startsWith(where)) << report.errorText.toStdString();
            continue;
        }
        ASSERT_TRUE(loaded) << report.errorText.toStdString();
        EXPECT_TRUE(rowsCleared);
        EXPECT_TRUE(report.errorText.isEmpty());
        if (expected.format)
            EXPECT_EQ(LogFormatInfo(report.format).name, LogFormatInfo(*expected.format).name);
        EXPECT_EQ(framesOf(list), expected.frames);
        EXPECT_EQ(list.StartTime(), expected.startTime);
        EXPECT_EQ(report.badLines, expected.skipped);
        EXPECT_EQ(report.firstBadLine, expected.firstSkipped);
        EXPECT_EQ(report.cutLastLine, expected.cut);
        EXPECT_EQ(report.unheldTexts(), expected.output);
        EXPECT_EQ(report.skippedLinesText().contains(QStringLiteral("without a line end")), expected.cut);
    }
}
