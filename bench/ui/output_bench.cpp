// SPDX-License-Identifier: GPL-3.0-or-later
// The output window as it fills: the cost of one more line in a window that
// holds range(0) lines already, when the view learns of every line by itself
// (stored, inserted, the row width fitted, scrolled to the end; painting
// follows at the next paint), and per line of a batch of 1000 that the view
// learns of together and paints once. A line's cost is 1 / items_per_second.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui --benchmark_filter=Output

#include "main/outputlistunit.h"
#include "main/outputunit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

struct OutputWindow {
    TOutputForm form;
    explicit OutputWindow(int64_t lines)
    {
        form.resize(900, 300);
        form.show();
        QApplication::processEvents();
        for (int64_t i = 0; i < lines; ++i)
            form.OutputLines().Add(QStringLiteral("Script1: line %1 of the output").arg(i));
        QApplication::processEvents();
    }
};

void BM_OutputAppendLine(benchmark::State &state)
{
    OutputWindow w(state.range(0));
    const QString line = QStringLiteral("Script1: 0x123 answered after 1.250 ms");
    for (auto _ : state) {
        w.form.OutputLines().Add(line);
        w.form.FlushLines();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_OutputAppendBurst(benchmark::State &state)
{
    OutputWindow w(state.range(0));
    const QString line = QStringLiteral("Script1: 0x123 answered after 1.250 ms");
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            w.form.OutputLines().Add(line);
        w.form.FlushLines();
        w.form.mmoOutput->viewport()->repaint();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}

} // namespace

BENCHMARK(BM_OutputAppendLine)->Arg(10)->Arg(1000000)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutputAppendBurst)->Arg(10)->Arg(1000000)->Iterations(50)->Unit(benchmark::kMicrosecond);
