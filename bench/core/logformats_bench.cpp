// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the other tools' log formats: lines per second through
// the real file functions, 1 million frames per file.

#include "benchrates.h"

#include "trace/logformats.h"
#include "trace/messagelist.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Lines = 1000000;

// Bit 6 of the counter picks the id kind and the low six bits the id, so the same 64 ids come as a
// standard block, then an extended one. Frame 70 gets id 0x106, extended, at time stamp 17500. The
// direction alternates from frame to frame.
void fillList(TMessageList &list)
{
    TCanMsg msg;
    msg.dlc = 8;
    for (int32_t i = 0; i < Lines; ++i) {
        msg.id = 0x100 + uint32_t(i & 63);
        msg.ext = (i & 64) != 0;
        msg.timestamp = int64_t(i) * 250;
        msg.data[0] = uint8_t(i);
        list.Add(msg, i & 1);
    }
    list.SetStartTime(1700000000000000);
}

// The benchmark argument indexes this array, so both DenseRange(0, 5) registrations must end at
// its last index when a format is added.
const TLogFormat Formats[] = {TLogFormat::Trelvano, TLogFormat::Candump, TLogFormat::VectorAsc,
                              TLogFormat::PeakTrc11, TLogFormat::PeakTrc21, TLogFormat::Blf};

void BM_LogFormatWrite(benchmark::State &state)
{
    const TLogFormat format = Formats[state.range(0)];
    TMessageList list;
    fillList(list);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench"));
    RateClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveLogFile(format, path, list, list.Count() - 1));
    clock.report(state, "lines", double(Lines) * double(state.iterations()));
    state.SetLabel(LogFormatInfo(format).filter.toStdString());
}
BENCHMARK(BM_LogFormatWrite)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogFormatRead(benchmark::State &state)
{
    const TLogFormat format = Formats[state.range(0)];
    TMessageList list;
    fillList(list);
    QTemporaryDir dir;
    // The name has no extension and the load call below is given no format, so neither tells the
    // reader which format it gets.
    const QString path = dir.filePath(QStringLiteral("bench"));
    // Written once before the clock starts, so the figure covers loading only.
    SaveLogFile(format, path, list, list.Count() - 1);
    TLogLoadReport report;
    RateClock clock;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadLogFile(path, list, report));
    clock.report(state, "lines", double(Lines) * double(state.iterations()));
    state.SetLabel(LogFormatInfo(format).filter.toStdString());
}
BENCHMARK(BM_LogFormatRead)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
