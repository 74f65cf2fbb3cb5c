// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/plotwindowssection.h"

#include "config/configstore.h"

#include <algorithm>
#include <cmath>

namespace {

// Total appears on three levels: in the section it counts windows, in a plot its panes, in a pane
// its signals. Which one is meant depends on the section open at the time.
const QString Section = QStringLiteral("PlotWindows");
const QString Total = QStringLiteral("Total");

// Seventeen significant digits bring any finite double back unchanged, so loaded settings compare
// equal to the saved ones. The price is that 0.1 is written as 0.10000000000000001, while 10 stays
// 10.
QString number(double v) { return QString::number(v, 'g', 17); }

double numberOr(const QString &text, double fallback)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

// A count as written, bounded by what the element really holds.
int countIn(ConfigStore &store, int most)
{
    // With three elements present, a Total of 1000 gives 3 and a Total of -1 gives 0, so a damaged
    // count cannot drive the loops far past the stored data.
    return std::clamp(store.GetValue(Total, 0), 0, most);
}

} // namespace

void savePlotWindowsSection(ConfigStore &store, const std::vector<PlotWindowSettings> &windows)
{
    if (windows.empty())
        return;
    store.OpenKey(Section);
    store.SetValue(Total, int(windows.size()));
    for (size_t w = 0; w < windows.size(); ++w) {
        const PlotWindowSettings &window = windows[w];
        // Names count from 1 while the vector counts from 0: the window at index 0 becomes Plot1.
        // The loader's loops start at 1 to match.
        store.OpenKey(QStringLiteral("Plot%1").arg(w + 1));
        store.SetValue(QStringLiteral("Title"), window.Title);
        store.SetValue(QStringLiteral("Span"), number(window.SpanSeconds));
        store.SetValue(Total, int(window.Panes.size()));
        for (size_t p = 0; p < window.Panes.size(); ++p) {
            const PlotPaneSettings &pane = window.Panes[p];
            store.OpenKey(QStringLiteral("Pane%1").arg(p + 1));
            store.SetValue(QStringLiteral("LogScale"), pane.LogScale);
            store.SetValue(QStringLiteral("AutoRange"), pane.AutoRange);
            store.SetValue(QStringLiteral("Minimum"), number(pane.Minimum));
            store.SetValue(QStringLiteral("Maximum"), number(pane.Maximum));
            store.SetValue(Total, int(pane.Signals.size()));
            for (int s = 0; s < pane.Signals.size(); ++s) {
                store.SetValue(QStringLiteral("Signal%1").arg(s + 1), pane.Signals[s]);
                // Reading with value() gives an empty string past the end of the list, so a pane
                // with fewer colours than signals can still be saved.
                store.SetValue(QStringLiteral("Color%1").arg(s + 1), pane.Colors.value(s));
            }
            store.CloseKey();
        }
        store.CloseKey();
    }
    store.CloseKey();
}

std::vector<PlotWindowSettings> loadPlotWindowsSection(ConfigStore &store)
{
    std::vector<PlotWindowSettings> windows;
    // Without child elements there are no windows, whatever Total claims. Returning before OpenKey
    // leaves no section open behind it.
    if (store.ElementCount(Section) == 0)
        return windows;
    store.OpenKey(Section);
    const int total = countIn(store, store.ElementCount(QString()));
    for (int w = 1; w <= total; ++w) {
        const QString plot = QStringLiteral("Plot%1").arg(w);
        PlotWindowSettings window;
        store.OpenKey(plot);
        window.Title = store.GetValue(QStringLiteral("Title"), QStringLiteral("Plot %1").arg(w));
        window.SpanSeconds = numberOr(store.GetValue(QStringLiteral("Span"), QString()), 10.0);
        // A span such as 0 or -5 is a finite number and passes numberOr, so it is replaced here;
        // the time span must be positive.
        if (!(window.SpanSeconds > 0.0))
            window.SpanSeconds = 10.0;
        const int panes = countIn(store, store.ElementCount(QString()));
        for (int p = 1; p <= panes; ++p) {
            PlotPaneSettings pane;
            store.OpenKey(QStringLiteral("Pane%1").arg(p));
            pane.LogScale = store.GetValue(QStringLiteral("LogScale"), false);
            pane.AutoRange = store.GetValue(QStringLiteral("AutoRange"), true);
            pane.Minimum = numberOr(store.GetValue(QStringLiteral("Minimum"), QString()), 0.0);
            pane.Maximum = numberOr(store.GetValue(QStringLiteral("Maximum"), QString()), 1.0);
            // Signals are attributes of the pane, not child elements, so the attribute count is
            // the bound. It is a loose one, as the pane's scale and range are attributes too;
            // names read beyond the real signals come back empty and are skipped below.
            const int signalCount = countIn(store, store.AttributeCount(QString()));
            for (int s = 1; s <= signalCount; ++s) {
                const QString name = store.GetValue(QStringLiteral("Signal%1").arg(s), QString());
                if (name.isEmpty())
                    continue;
                // Name and colour are added together, after the check for an empty name, so equal
                // indexes keep belonging together. If Signal2 is missing out of three, Signal3 and
                // Color3 both move to index 1.
                pane.Signals << name;
                pane.Colors << store.GetValue(QStringLiteral("Color%1").arg(s), QString());
            }
            store.CloseKey();
            window.Panes.push_back(std::move(pane));
        }
        store.CloseKey();
        windows.push_back(std::move(window));
    }
    store.CloseKey();
    return windows;
}
