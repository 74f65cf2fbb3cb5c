// SPDX-License-Identifier: GPL-3.0-or-later
// The main window at a full loopback bus: range(0) generator messages with
// period 0 go out at every tick (each frame is received back at once and both
// directions are stored), beside one message with a period of 10 ms, for
// five seconds on the event loop with every window shown.
//   tx_per_s        transmitted frames per second
//   period_p99_ms   99th percentile of the 10 ms message's periods
//   late_periods    periods of that message longer than 11 ms
// With range(1) a plot window follows 20 signals of 20 of those messages live,
// in five panes of four:
//   plot_fps        drawings of the plot a second
//   plot_draw_p99_ms  99th percentile of one drawing of the plot
// Meaningful on an otherwise idle machine only.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_ui --benchmark_filter=FullBus

#include "generator/generator.h"
#include "main/mainunit.h"
#include "main/measurement.h"
#include "plots/plotsunit.h"
#include "signals/signaldatabases.h"
#include "trace/messagelist.h"

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int PlottedSignals = 20;

// Times every drawing of the plot canvas.
class PaintTimer final : public QObject {
public:
    std::vector<double> ms;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_inside)
            return false;
        m_inside = true;
        QElapsedTimer timer;
        timer.start();
        watched->event(event);   // QObject::event is public; it dispatches to the widget
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        m_inside = false;
        return true;
    }

private:
    bool m_inside = false;
};

// 20 of the loaded messages, each with one 16-bit signal, in a plot window of five panes.
TPlotsForm *openPlot(TMainForm &form, const QString &dir)
{
    QString text = QStringLiteral("VERSION \"\"\nBU_: ECU\n");
    for (int m = 0; m < PlottedSignals; ++m)
        text += QStringLiteral("BO_ %1 Msg%2: 8 ECU\n SG_ Value : 0|16@1+ (0.1,0) [0|6553.5] \"u\" ECU\n").arg(0x100 + m).arg(m);
    const QString path = dir + QStringLiteral("/bench.dbc");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return nullptr;
    file.close();
    form.Databases().Load({path}, [](const QString &) {});
    form.actViewNewPlot->trigger();
    auto *plot = form.findChild<TPlotsForm *>();
    if (!plot)
        return nullptr;
    for (int m = 0; m < PlottedSignals; ++m)
        plot->AddSignals({QStringLiteral("Msg%1.Value").arg(m)}, m < 5 ? -1 : m % 5);
    return plot;
}

void BM_GuiFullBus(benchmark::State &state)
{
    constexpr int RunMs = 5000;
    constexpr uint32_t WatchedId = 0x7;
    QTemporaryDir dir;
    TMainForm form(UserSettingsFile(dir.filePath(QStringLiteral("settings"))));
    form.show();
    QApplication::processEvents();
    for (int i = 0; i < state.range(0); ++i) {
        TTreeData load;
        load.msg.id = uint32_t(0x100 + i % 0x600);
        load.msg.dlc = 8;
        load.period = 0;
        load.running = true;
        form.Generator().List().Append(load);
    }
    TTreeData watched;
    watched.msg.id = WatchedId;
    watched.msg.dlc = 2;
    watched.period = 10;
    watched.running = true;
    form.Generator().List().Append(watched);
    PaintTimer paints;
    if (state.range(1)) {
        TPlotsForm *plot = openPlot(form, dir.path());
        if (!plot) {
            state.SkipWithError("no plot window");
            return;
        }
        plot->Canvas()->installEventFilter(&paints);
    }

    double txPerSecond = 0, p99Ms = 0;
    int late = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        form.actMeasureStart->trigger();
        paints.ms.clear();
        QEventLoop loop;
        QTimer::singleShot(RunMs, &loop, &QEventLoop::quit);
        loop.exec();
        const uint32_t tx = form.Measurement().TxCount();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        form.actMeasureStop->trigger();
        txPerSecond = double(tx) / seconds;

        std::vector<double> periods;
        int64_t previous = -1;
        const TMessageList &list = form.MessageList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            const TMsgListEntry *entry = list.Get(i);
            if (entry->direction != dirTransmitted || entry->msg.id != WatchedId)
                continue;
            if (previous >= 0)
                periods.push_back(double(entry->msg.timestamp - previous) / 1000.0);
            previous = entry->msg.timestamp;
        }
        if (periods.empty()) {
            state.SkipWithError("the 10 ms message was not sent");
            return;
        }
        late = int(std::count_if(periods.begin(), periods.end(), [](double p) { return p > 11.0; }));
        std::sort(periods.begin(), periods.end());
        p99Ms = periods[std::min(periods.size() - 1, size_t(double(periods.size()) * 0.99))];
    }
    state.counters["tx_per_s"] = txPerSecond;
    state.counters["period_p99_ms"] = p99Ms;
    state.counters["late_periods"] = late;
    if (state.range(1) && !paints.ms.empty()) {
        state.counters["plot_fps"] = double(paints.ms.size()) / (RunMs / 1000.0);
        std::sort(paints.ms.begin(), paints.ms.end());
        state.counters["plot_draw_p99_ms"] = paints.ms[std::min(paints.ms.size() - 1, size_t(double(paints.ms.size()) * 0.99))];
    }
}

} // namespace

BENCHMARK(BM_GuiFullBus)->Args({1500, 0})->Args({1500, 1})->ArgNames({"messages", "plot"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
