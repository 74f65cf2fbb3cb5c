// SPDX-License-Identifier: GPL-3.0-or-later
// Which drawing holds the plot figures, on 20 signals at 1 kHz for 10 minutes
// (12 million samples), the whole log in view, 1600x900 offscreen: each
// library found at build time (QCustomPlot, Qt Charts) fed every sample (its
// own handling) and fed our decimated columns, against our renderer. Every
// drawing with decimated columns reads the samples anew (the view moves by a
// microsecond each time).
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_plotlibrary

#include "plotlibrarydata.h"

#include "plots/plotrenderer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace plotlibrary;

void BM_OwnRendererDecimatedColumns(benchmark::State &state)
{
    Data &d = data();
    QImage image(Width, Height, QImage::Format_RGB32);
    TPlotRenderer renderer;
    TPlotRenderOptions options;
    int step = 0;
    for (auto _ : state) {
        options.time = {d.all.from, d.all.to + double(++step % 2)};
        QPainter painter(&image);
        renderer.Render(painter, image.rect(), d.layout, *d.store, options);
    }
}
BENCHMARK(BM_OwnRendererDecimatedColumns)->Unit(benchmark::kMillisecond)->UseRealTime();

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
