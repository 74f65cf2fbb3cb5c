// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the configuration explorer:
//   Compile All of 50 scripts of 2,000 lines each (seconds per Compile All, lines per second)
//   rebuilding the tree with 1,000 scripts and 500 filters, and finding the item of its last node
//   filling the filter dialog's rows with 10,000 identifiers
// Run by hand: bench_core --benchmark_filter=Explorer

#include "config/configexplorer.h"
#include "config/explorersettings.h"
#include "filters/filteridlist.h"
#include "main/outputlines.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times the configuration explorer on configurations far larger than a small hand-made one. The
// explorer benchmarks first fill an ExplorerSettings with script paths and a
// TMessageFilterManager, hand both to a TConfigExplorer, and then repeat one call on it in the
// timed loop. Only the compile benchmark writes its scripts to disk; the tree benchmarks work from
// made-up path strings. The last benchmark uses no explorer and builds a TFilterIdListModel anew
// in each iteration.
constexpr int ScriptCount = 50;
constexpr int LinesPerScript = 2000;

// A script of the usual kind: globals, event procedures and helpers with
// loops, conditions, strings and messages, repeated up to the line count.
QByteArray scriptText(int lines)
{
    QByteArray text = "var Count: Integer;\r\n    Names: array[0..15] of string;\r\n\r\n";
    // Counts the three header lines above; each pass adds the 14 lines of one helper. For 2,000
    // lines the loop stops at 3 + 142 * 14 = 1,991, and the four closing lines make 1,995. A
    // change to the helper's text must change the 14 too.
    int written = 3;
    for (int n = 0; written + 14 <= lines; ++n, written += 14) {
        text += "procedure Helper" + QByteArray::number(n) + "(msg: TScriptMsg);\r\n"
                "var i: Integer;\r\n"
                "    s: string;\r\n"
                "begin\r\n"
                "  s := '';\r\n"
                "  for i := 0 to msg.dlc - 1 do\r\n"
                "    s := s + IntToHex(msg.data[i], 2) + ' ';\r\n"
                "  if msg.id = $" + QByteArray::number(0x100 + n, 16) + " then\r\n"
                "    Count := Count + 1\r\n"
                "  else\r\n"
                "    Names[Count mod 16] := Format('%x %s', [msg.id, s]);\r\n"
                "end;\r\n"
                "\r\n"
                "// ----------------------------------------------------------------\r\n";
    }
    // Calls Helper0, so lines must be at least 17 (3 + 14) for that procedure to exist.
    text += "procedure OnMessage(msg: TScriptMsg);\r\nbegin\r\n  Helper0(msg);\r\nend;\r\n";
    return text;
}

void BM_ExplorerCompileAll(benchmark::State &state)
{
    QTemporaryDir dir;
    ExplorerSettings settings;
    TMessageFilterManager filters;
    const QByteArray text = scriptText(LinesPerScript);
    for (int n = 0; n < ScriptCount; ++n) {
        // The file object ends with each pass, which flushes and closes the script before
        // CompileAll runs.
        const QString path = dir.filePath(QStringLiteral("script%1.pas").arg(n));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        settings.Scripts.append(path);
    }
    TConfigExplorer explorer(settings, filters);
    TOutputLines output;
    for (auto _ : state) {
        explorer.CompileAll(output);
        benchmark::DoNotOptimize(output.Count());
    }
    // Checked once after the loop, so it holds for any number of iterations only if the output
    // keeps the lines of the last CompileAll alone. On a mismatch the whole output becomes the
    // error text.
    if (output.lines().filter(QStringLiteral("Compile successful")).size() != ScriptCount)
        state.SkipWithError(qPrintable(output.lines().join(QLatin1Char('\n'))));
    // Counts the real lines, 1,995 rather than LinesPerScript, so the rate is based on 99,750
    // lines per iteration.
    const int lines = int(text.count('\n'));
    state.counters["lines_per_script"] = lines;
    state.counters["lines_per_second"] =
        benchmark::Counter(double(lines) * ScriptCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExplorerCompileAll)->Unit(benchmark::kMillisecond)->UseRealTime();

struct LargeConfiguration {
    ExplorerSettings settings;
    TMessageFilterManager filters;

    LargeConfiguration()
    {
        for (int n = 0; n < 1000; ++n)
            settings.Scripts.append(QStringLiteral("/work/scripts/folder%1/script%2.pas").arg(n % 7).arg(n));
        for (int n = 0; n < 500; ++n) {
            // Add returns the index that Get needs; n % 2 alternates the filter type.
            const int index = filters.Add(QStringLiteral("filter %1").arg(n), n % 2);
            filters.Get(index)->AddId(uint32_t(n), false);
        }
    }
};

void BM_ExplorerRebuildLargeTree(benchmark::State &state)
{
    LargeConfiguration config;
    TConfigExplorer explorer(config.settings, config.filters);
    for (auto _ : state) {
        explorer.RebuildTree();
        benchmark::DoNotOptimize(explorer.model().childCount(ConfigTreeModel::ScriptsFolder));
    }
    // 1,000 scripts, 500 filters and 2 more nodes; keep it in step with LargeConfiguration.
    state.counters["nodes_per_second"] = benchmark::Counter(1502, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExplorerRebuildLargeTree)->Unit(benchmark::kMicrosecond);

void BM_ExplorerItemOfLastScriptNode(benchmark::State &state)
{
    LargeConfiguration config;
    TConfigExplorer explorer(config.settings, config.filters);
    // Scripts are numbered 0 to 999. The index is taken once and stays usable because nothing
    // rebuilds the tree during the loop.
    const QModelIndex last = explorer.model().childIndex(ConfigTreeModel::ScriptsFolder, 999);
    for (auto _ : state)
        benchmark::DoNotOptimize(explorer.ScriptIndexOfNode(last));
}
BENCHMARK(BM_ExplorerItemOfLastScriptNode)->Unit(benchmark::kMicrosecond);

void BM_ExplorerFilterRows(benchmark::State &state)
{
    for (auto _ : state) {
        TFilterIdListModel rows;
        // The filter's own identifiers (ticked, ascending), then as many candidates from the trace.
        for (uint32_t id = 0; id < 10000; ++id)
            rows.AddId(id * 2, false, true);
        // Multiples of 6 up to 19,998 were already added by the loop above: 3,334 identifiers come
        // a second time, now unticked, so the handling of duplicates is timed too.
        for (uint32_t id = 0; id < 10000; ++id)
            rows.AddId(id * 3, false, false);
        benchmark::DoNotOptimize(rows.count());
    }
    // Counts the 20,000 AddId calls, not distinct identifiers, of which there are 16,666.
    state.counters["rows_per_second"] = benchmark::Counter(20000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExplorerFilterRows)->Unit(benchmark::kMillisecond);

} // namespace
