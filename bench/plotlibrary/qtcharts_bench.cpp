// SPDX-License-Identifier: GPL-3.0-or-later
// Qt Charts on the plot library data: five charts of four line series stacked
// in one graphics scene, rendered into an image.

#include "plotlibrarydata.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace plotlibrary;

// Measures Qt Charts by rendering a scene of stacked charts into an image. The constructor builds
// charts, axes and empty series; after that, setPoints fills the series, fit sets the axis ranges
// and render paints. The first benchmark loads and fits once and times the painting alone, while
// the second repeats all three steps, with decimation, in every iteration.
struct Charts {
    QGraphicsScene scene;
    std::vector<QLineSeries *> series;   // per signal
    std::vector<QValueAxis *> timeAxes, valueAxes;   // per pane
    Charts()
    {
        scene.setSceneRect(0, 0, Width, Height);
        std::vector<QChart *> charts;
        for (int p = 0; p < Panes; ++p) {
            auto *chart = new QChart;   // owned by the scene
            chart->legend()->hide();
            // Multiplying before dividing keeps the division exact: the charts start at 0, 180,
            // 360, 540 and 720.
            chart->setGeometry(0, p * Height / Panes, Width, Height / Panes);
            auto *time = new QValueAxis;
            auto *value = new QValueAxis;
            chart->addAxis(time, Qt::AlignBottom);
            chart->addAxis(value, Qt::AlignLeft);
            timeAxes.push_back(time);
            valueAxes.push_back(value);
            charts.push_back(chart);
            scene.addItem(chart);
        }
        for (int m = 0; m < Signals; ++m) {
            auto *line = new QLineSeries;
            line->setPen(QPen(QColor::fromRgb(TPlotLayout::defaultColor(size_t(m))), 0));
            // An accelerated series is drawn in an OpenGL widget laid over the chart, so it would
            // be absent from a scene rendered to an image.
            line->setUseOpenGL(false);
            // The series has to join the chart before its axes can be attached, and the chart
            // takes ownership of it. The pointers kept in this struct are therefore not deleted
            // here.
            charts[size_t(m % Panes)]->addSeries(line);
            line->attachAxis(timeAxes[size_t(m % Panes)]);
            line->attachAxis(valueAxes[size_t(m % Panes)]);
            series.push_back(line);
        }
    }
    void setPoints(int m, const std::vector<QPointF> &points)
    {
        // Swaps the whole list at once, so the chart is notified once and not per point.
        series[size_t(m)]->replace(QList<QPointF>(points.begin(), points.end()));
    }
    // The axes over what the series hold, as our value axes fit.
    void fit(const TPlotTimeRange &view)
    {
        for (int p = 0; p < Panes; ++p) {
            // The stored times are microseconds, the points seconds.
            timeAxes[size_t(p)]->setRange(view.from / 1e6, view.to / 1e6);
            TPlotSeries::Range range;
            // Steps through the signals of one pane: 2, 7, 12 and 17 for pane 2. The range comes
            // from the stored series, so it is the same for full and decimated points.
            for (int m = p; m < Signals; m += Panes)
                widen(range, data().series(m).ValueRange());
            valueAxes[size_t(p)]->setRange(range.min, range.max);
        }
    }
    void render(QImage &image)
    {
        QPainter painter(&image);
        // Scene and image have the same size, so the scene is drawn at scale 1.
        scene.render(&painter);
    }
};

void BM_QtChartsEverySample(benchmark::State &state)
{
    // Building the shared data here, ahead of the loop, keeps it out of the measured time.
    Data &d = data();
    Charts charts;
    for (int m = 0; m < Signals; ++m)
        charts.setPoints(m, everySample(m));
    charts.fit(d.all);
    QImage image(Width, Height, QImage::Format_RGB32);
    for (auto _ : state)
        charts.render(image);
}
// Sets the iteration count instead of letting the library choose it, as each pass draws 12 million
// points.
BENCHMARK(BM_QtChartsEverySample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_QtChartsDecimatedColumns(benchmark::State &state)
{
    Data &d = data();
    Charts charts;
    QImage image(Width, Height, QImage::Format_RGB32);
    // Both buffers live outside the loop so that their memory is reused by each signal and
    // iteration.
    std::vector<TPlotColumn> columns;
    std::vector<QPointF> points;
    int step = 0;
    for (auto _ : state) {
        const TPlotTimeRange view{d.all.from, d.all.to + double(++step % 2)};
        for (int m = 0; m < Signals; ++m) {
            decimatedPoints(m, view, columns, points);
            charts.setPoints(m, points);
        }
        charts.fit(view);
        charts.render(image);
    }
}
BENCHMARK(BM_QtChartsDecimatedColumns)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
