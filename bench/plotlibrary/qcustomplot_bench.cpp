// SPDX-License-Identifier: GPL-3.0-or-later
// QCustomPlot on the plot library data: five stacked axis rects of four graphs.

#include "qcustomplotheader.h"

#include "plotlibrarydata.h"

#include <benchmark/benchmark.h>

namespace {

using namespace plotlibrary;

// Measures QCustomPlot drawing to a pixmap, once with all samples loaded before timing starts and
// once with decimation and data transfer inside the timed loop. makePlot creates the graphs pane
// by pane, whereas the data numbers signals across the panes, so graphOf translates between the
// two. setPoints splits points into the separate key and value vectors that the graph takes.
std::unique_ptr<QCustomPlot> makePlot()
{
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(Width, Height);
    // Removes the axis rect a new plot comes with, leaving the grid to the five added here.
    plot->plotLayout()->clear();
    for (int p = 0; p < Panes; ++p) {
        auto *rect = new QCPAxisRect(plot.get());
        plot->plotLayout()->addElement(p, 0, rect);
        // The colour index is the signal number: pane 2, graph 1 shows signal 7. Pen width 0 is a
        // cosmetic one-pixel line.
        for (int g = 0; g < Signals / Panes; ++g)
            plot->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft))
                ->setPen(QPen(QColor::fromRgb(TPlotLayout::defaultColor(size_t(p + g * Panes))), 0));
    }
    return plot;
}

// Signal 7 lies in pane 2 at place 1, so it is graph 2 * 4 + 1 = 9.
QCPGraph *graphOf(QCustomPlot &plot, int m) { return plot.graph(m % Panes * (Signals / Panes) + m / Panes); }

void setPoints(QCPGraph *graph, const std::vector<QPointF> &points, QVector<double> &keys, QVector<double> &values)
{
    keys.clear();
    values.clear();
    for (const QPointF &p : points) {
        keys.push_back(p.x());
        values.push_back(p.y());
    }
    // true promises ascending keys and skips the sort. Both sources deliver points in time order,
    // and the four points of a column, which share a key, keep their sequence.
    graph->setData(keys, values, true);
}

void BM_QCustomPlotEverySample(benchmark::State &state)
{
    auto plot = makePlot();
    QVector<double> keys, values;
    for (int m = 0; m < Signals; ++m)
        setPoints(graphOf(*plot, m), everySample(m), keys, values);
    plot->rescaleAxes();
    for (auto _ : state)
        benchmark::DoNotOptimize(plot->toPixmap(Width, Height));
}
BENCHMARK(BM_QCustomPlotEverySample)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QCustomPlotDecimatedColumns(benchmark::State &state)
{
    Data &d = data();
    auto plot = makePlot();
    std::vector<TPlotColumn> columns;
    std::vector<QPointF> points;
    QVector<double> keys, values;
    int step = 0;
    for (auto _ : state) {
        // The end alternates between one microsecond past the log and its exact end.
        const TPlotTimeRange view{d.all.from, d.all.to + double(++step % 2)};
        for (int m = 0; m < Signals; ++m) {
            decimatedPoints(m, view, columns, points);
            setPoints(graphOf(*plot, m), points, keys, values);
        }
        // Fits the axes to the new points, so this cost is part of the measured time.
        plot->rescaleAxes();
        benchmark::DoNotOptimize(plot->toPixmap(Width, Height));
    }
}
BENCHMARK(BM_QCustomPlotDecimatedColumns)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
