// SPDX-License-Identifier: GPL-3.0-or-later
// Which drawing holds the plot figures: QCustomPlot fed every sample (its own
// adaptive sampling), QCustomPlot fed our decimated columns, and our renderer
// on the same columns; 20 signals at 1 kHz for 10 minutes (12 million samples),
// the whole log in view, 1600x900 offscreen.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_plotlibrary

#include "qcustomplotheader.h"

#include "can/canmsg.h"
#include "database/dbcreader.h"
#include "plots/plotdecimation.h"
#include "plots/plotrenderer.h"
#include "plots/plotsamplestore.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int Signals = 20;
constexpr int Samples = 600000;   // per signal: 1 kHz for 10 minutes
constexpr int Width = 1600;
constexpr int Height = 900;

double valueAt(int m, int i)
{
    return 3000 + 2000 * std::sin(i * 0.001 + m) + (int64_t(i) * 7919 % 1000) + (i % 50000 == 0 ? 500 : 0);
}

struct Data {
    TDatabaseSet set;
    std::unique_ptr<TPlotSampleStore> store;
    TPlotLayout layout;
    Data()
    {
        std::string text = "VERSION \"\"\nBU_: ECU\n";
        for (int m = 0; m < Signals; ++m)
            text += "BO_ " + std::to_string(0x100 + m) + " Msg" + std::to_string(m) + ": 8 ECU\n SG_ Value : 0|16@1+ (1,0) [0|65535] \"u\" ECU\n";
        set.add(readDbcText(text, "bench.dbc").database);
        store = std::make_unique<TPlotSampleStore>(set);
        layout.panes.resize(5);
        for (int m = 0; m < Signals; ++m) {
            TPlotTrace trace{{"Msg" + std::to_string(m), "Value"}, TPlotLayout::defaultColor(size_t(m))};
            trace.entry = store->Add(trace.key);
            layout.panes[size_t(m % 5)].traces.push_back(trace);
        }
        for (int i = 0; i < Samples; ++i)
            for (int m = 0; m < Signals; ++m) {
                TCanMsg msg;
                msg.id = uint32_t(0x100 + m);
                msg.dlc = 8;
                msg.timestamp = int64_t(i) * 1000 + m;
                const int raw = int(valueAt(m, i));
                msg.data[0] = uint8_t(raw);
                msg.data[1] = uint8_t(raw >> 8);
                store->Feed(msg);
            }
    }
};

Data &data()
{
    static Data d;
    return d;
}

// Five stacked axis rects with four graphs each, as our layout.
std::unique_ptr<QCustomPlot> makePlot()
{
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(Width, Height);
    plot->plotLayout()->clear();
    for (int p = 0; p < 5; ++p) {
        auto *rect = new QCPAxisRect(plot.get());
        plot->plotLayout()->addElement(p, 0, rect);
        for (int g = 0; g < 4; ++g)
            plot->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft))->setPen(QPen(QColor::fromRgb(TPlotLayout::defaultColor(size_t(p * 4 + g))), 0));
    }
    return plot;
}

void BM_QCustomPlotEverySample(benchmark::State &state)
{
    Data &d = data();
    auto plot = makePlot();
    for (int m = 0; m < Signals; ++m) {
        QVector<double> keys, values;
        keys.reserve(Samples);
        values.reserve(Samples);
        d.store->At(d.layout.panes[size_t(m % 5)].traces[size_t(m / 5)].entry).series.ForEach([&](int64_t t, double v) {
            keys.push_back(double(t) / 1e6);
            values.push_back(v);
        });
        plot->graph(m % 5 * 4 + m / 5)->setData(keys, values, true);
    }
    plot->rescaleAxes();
    for (auto _ : state)
        benchmark::DoNotOptimize(plot->toPixmap(Width, Height));
}
BENCHMARK(BM_QCustomPlotEverySample)->Unit(benchmark::kMillisecond);

void BM_QCustomPlotDecimatedColumns(benchmark::State &state)
{
    Data &d = data();
    auto plot = makePlot();
    const TPlotTimeRange all = fitAll(d.layout, *d.store);
    std::vector<TPlotColumn> columns(Width - 90);
    QVector<double> keys, values;
    for (auto _ : state) {
        for (int m = 0; m < Signals; ++m) {
            decimate(d.store->At(d.layout.panes[size_t(m % 5)].traces[size_t(m / 5)].entry).series, all.from, all.to, columns);
            keys.clear();
            values.clear();
            const double w = all.width() / double(columns.size());
            for (size_t c = 0; c < columns.size(); ++c) {
                if (!columns[c].valid)
                    continue;
                const double t = (all.from + (double(c) + 0.5) * w) / 1e6;
                for (double v : {columns[c].first, columns[c].min, columns[c].max, columns[c].last}) {
                    keys.push_back(t);
                    values.push_back(v);
                }
            }
            plot->graph(m % 5 * 4 + m / 5)->setData(keys, values, true);
        }
        plot->rescaleAxes();
        benchmark::DoNotOptimize(plot->toPixmap(Width, Height));
    }
}
BENCHMARK(BM_QCustomPlotDecimatedColumns)->Unit(benchmark::kMillisecond);

void BM_OwnRendererDecimatedColumns(benchmark::State &state)
{
    Data &d = data();
    QImage image(Width, Height, QImage::Format_RGB32);
    TPlotRenderer renderer;
    TPlotRenderOptions options;
    options.time = fitAll(d.layout, *d.store);
    for (auto _ : state) {
        QPainter painter(&image);
        renderer.Render(painter, image.rect(), d.layout, *d.store, options);
    }
}
BENCHMARK(BM_OwnRendererDecimatedColumns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
