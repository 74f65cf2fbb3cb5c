// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotrenderer.h"

#include "plots/plotworkers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Draws a plot layout as stacked panes over one time axis, and converts between pixels and values
// for callers such as cursors. A drawing first fixes the time range and the pane rectangles, then
// reduces the traces to one column per pixel, fits each pane's value scale to those columns, and
// paints axes, traces, cursors and legend. The time range, rectangles and scales stay stored, so
// the conversions answer for the latest drawing. The reduced columns are kept too and are computed
// again only when the samples, the time range or the width change.
constexpr double LeftMargin = 78.0;    // value axis labels
constexpr double RightMargin = 12.0;
constexpr double TopMargin = 6.0;
constexpr double TimeAxisHeight = 34.0;
constexpr double PaneSpacing = 8.0;

bool isFinite(double v) { return v - v == 0.0; }

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks over range.
double niceStep(double range, double count)
{
    // Written as a negation so that NaN is turned away along with zero and negative ranges; the
    // logarithm below needs a positive number.
    if (!(range > 0.0))
        return 1.0;
    const double raw = range / std::max(count, 1.0);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    // Rounds the leading factor to a near round step. Range 10 with count 4 gives raw 2.5, power 1
    // and f 2.5, so the step is 2.
    return power * (f < 1.5 ? 1.0 : f < 3.5 ? 2.0 : f < 7.5 ? 5.0 : 10.0);
}

QString numberText(double v, double step)
{
    // As many decimals as the step needs: 0.5 gives 1 and 0.01 gives 2. The small subtraction
    // keeps a rounding error in the logarithm from adding a digit at exact powers of ten.
    const int decimals = step >= 1.0 ? 0 : std::min(9, int(std::ceil(-std::log10(step) - 1e-9)));
    // Ticks are reached by repeated addition, so the one at zero may be off by a tiny remainder or
    // be a negative zero; both are to read as plain 0.
    if (std::abs(v) < step * 1e-6)
        v = 0.0;
    if (std::abs(v) >= 1e7 || (v != 0.0 && std::abs(v) < 1e-5))
        return QString::number(v, 'g', 4);
    return QString::number(v, 'f', decimals);
}

bool isEnumeration(const TPlotSampleStore::Entry &entry)
{
    return entry.signal && !entry.signal->valueDescriptions.empty();
}

} // namespace

double TPlotRenderer::PaneScale::toY(const QRectF &r, double v) const
{
    double a = min, b = max;
    if (log) {
        // A logarithm needs a positive value, so zero and below are placed one decade under the
        // minimum. On a scale of 1 to 100 that is half a pane height below the bottom edge, where
        // the clip hides it.
        v = v > 0.0 ? std::log10(v) : std::log10(min) - 1.0;
        a = std::log10(min);
        b = std::log10(max);
    }
    const double y = r.bottom() - (v - a) / (b - a) * r.height();
    // Bounds the coordinate handed to the painter when a value lies far outside a narrow scale.
    return std::clamp(y, r.top() - 1e5, r.bottom() + 1e5);
}

double TPlotRenderer::PaneScale::fromY(const QRectF &r, double y) const
{
    // The inverse of toY: f is 0 at the bottom edge and 1 at the top. A log scale interpolates the
    // exponents, so halfway between 1 and 100 is 10.
    const double f = (r.bottom() - y) / r.height();
    if (log)
        return std::pow(10.0, std::log10(min) + f * (std::log10(max) - std::log10(min)));
    return min + f * (max - min);
}

QString TPlotRenderer::ValueText(const TPlotSampleStore::Entry &entry, double value)
{
    if (!isFinite(value))
        return QStringLiteral("-");
    if (entry.signal) {
        if (isEnumeration(entry) && entry.signal->factor != 0.0) {
            // Labels belong to raw numbers, so the scaling is undone first: with factor 0.5 and
            // offset 10, the value 11 is raw 2. Rounding absorbs floating-point error, and a raw
            // number without a label falls through to the numeric text.
            const double raw = (value - entry.signal->offset) / entry.signal->factor;
            const std::string_view label = entry.signal->valueLabel(int64_t(std::llround(raw)));
            if (!label.empty())
                return QString::fromUtf8(label.data(), qsizetype(label.size()));
        }
        QString text = QString::number(value, 'g', 8);
        if (!entry.signal->unit.empty())
            text += QLatin1Char(' ') + QString::fromUtf8(entry.signal->unit.data(), qsizetype(entry.signal->unit.size()));
        return text;
    }
    return QString::number(value, 'g', 8);
}

QString TPlotRenderer::CursorText(const TPlotRenderOptions &options)
{
    // Used as the step, one microsecond becomes 1e-6 s in TimeText, which asks for six decimals.
    constexpr double Microsecond = 1.0;
    QString text;
    if (options.cursorA)
        text += QStringLiteral("A: ") + TimeText(*options.cursorA, Microsecond);
    if (options.cursorB)
        text += (text.isEmpty() ? QString() : QStringLiteral("  ")) + QStringLiteral("B: ") + TimeText(*options.cursorB, Microsecond);
    if (options.cursorA && options.cursorB)
        text += QStringLiteral("  \u0394t: ") + TimeText(*options.cursorB - *options.cursorA, Microsecond);
    return text;
}

QString TPlotRenderer::TimeText(double us, double step)
{
    // Value and step are both converted to seconds, so the number of decimals suits the unit
    // shown.
    return numberText(us / 1e6, step / 1e6) + QStringLiteral(" s");
}

void TPlotRenderer::layoutPanes(const QRectF &area, size_t count)
{
    m_paneRects.clear();
    // An empty layout still gets one rectangle, which Render needs for its hint and for the time
    // axis.
    const size_t panes = std::max<size_t>(count, 1);
    const double left = area.left() + LeftMargin;
    const double width = std::max(area.width() - LeftMargin - RightMargin, 10.0);
    const double top = area.top() + TopMargin;
    // What is left for the panes after the margins and the gaps between them: an area 400 high
    // with two panes leaves 400 - 6 - 34 - 8 = 352, so 176 each. The lower limit of 10 keeps
    // heights positive in a tiny window, as the conversions divide by them.
    const double total = std::max(area.height() - TopMargin - TimeAxisHeight - PaneSpacing * double(panes - 1), 10.0);
    const double height = total / double(panes);
    for (size_t i = 0; i < panes; ++i)
        m_paneRects.emplace_back(left, top + double(i) * (height + PaneSpacing), width, height);
}

int TPlotRenderer::PaneAt(const QPointF &point) const
{
    // Only the height is compared, so a point over the value axis labels also finds its pane. A
    // point in the gap between two panes gives -1.
    for (size_t i = 0; i < m_paneRects.size(); ++i)
        if (point.y() >= m_paneRects[i].top() && point.y() <= m_paneRects[i].bottom())
            return int(i);
    return -1;
}

double TPlotRenderer::TimeAtX(double x) const
{
    if (m_paneRects.empty())
        return m_time.from;
    // All panes share the same left edge and width, so the first one serves for every pane.
    const QRectF &r = m_paneRects.front();
    return m_time.from + (x - r.left()) / r.width() * m_time.width();
}

double TPlotRenderer::XAtTime(double t) const
{
    // Before the first layout there is no rectangle to convert with.
    if (m_paneRects.empty())
        return 0.0;
    const QRectF &r = m_paneRects.front();
    return r.left() + (t - m_time.from) / m_time.width() * r.width();
}

std::pair<double, double> TPlotRenderer::ValueRange(int pane) const
{
    if (pane < 0 || size_t(pane) >= m_scales.size())
        return {0.0, 1.0};
    return {m_scales[size_t(pane)].min, m_scales[size_t(pane)].max};
}

double TPlotRenderer::ValueAtY(int pane, double y) const
{
    if (pane < 0 || size_t(pane) >= m_scales.size())
        return 0.0;
    // Render gives the scales and the rectangles the same count, so the one bounds check above
    // covers both vectors.
    return m_scales[size_t(pane)].fromY(m_paneRects[size_t(pane)], y);
}

void TPlotRenderer::decimateAll(const TPlotLayout &layout, const TPlotSampleStore &store)
{
    // Resizing keeps the entries already there, and those hold the columns of the last drawing.
    // Both levels are sized before a pointer into them goes into m_work; a later resize would
    // leave such a pointer dangling.
    m_decimated.resize(layout.panes.size());
    m_work.clear();
    size_t samples = 0;
    for (size_t p = 0; p < layout.panes.size(); ++p) {
        const TPlotPane &pane = layout.panes[p];
        std::vector<Decimated> &decimated = m_decimated[p];
        decimated.resize(pane.traces.size());
        // One column per whole pixel, and at least one so that decimate has something to fill.
        const size_t width = size_t(std::max(1.0, m_paneRects[p].width()));
        for (size_t i = 0; i < pane.traces.size(); ++i) {
            Decimated &d = decimated[i];
            const TPlotTrace &trace = pane.traces[i];
            // The entry index is tested first because -1 must not reach the store. Traces that are
            // not drawn are skipped by fitPane and drawPane as well.
            d.drawn = trace.entry >= 0 && store.At(trace.entry).match;
            if (!d.drawn)
                continue;
            const TPlotSeries &series = store.At(trace.entry).series;
            // The same samples over the same columns: the columns of the last drawing hold.
            if (d.identity == series.Identity() && d.revision == series.Revision() && d.from == m_time.from
                && d.to == m_time.to && d.columns.size() == width)
                continue;
            d.series = &series;
            // Records what the columns are about to be computed from; the test above compares
            // against these on the next drawing.
            d.identity = series.Identity();
            d.revision = series.Revision();
            d.from = m_time.from;
            d.to = m_time.to;
            d.columns.resize(width);
            m_work.push_back(&d);
            // Counts only traces that must be computed again, so a redraw with nothing changed
            // does not wake the workers.
            samples += series.Count();
        }
    }
    // Each task writes to its own Decimated and only reads the series, so the tasks need no lock
    // among themselves.
    auto work = [this](size_t i) {
        Decimated &d = *m_work[i];
        d.edges = decimate(*d.series, d.from, d.to, d.columns);
    };
    // Threads pay off from a few hundred thousand samples on.
    constexpr size_t ParallelFrom = 200000;
    // Either way the work has to be complete on return, since fitPane reads the columns next.
    if (samples >= ParallelFrom)
        TPlotWorkers::Shared().Run(m_work.size(), work);
    else
        for (size_t i = 0; i < m_work.size(); ++i)
            work(i);
}

TPlotRenderer::PaneScale TPlotRenderer::fitPane(const TPlotPane &pane, const std::vector<Decimated> &decimated)
{
    PaneScale scale;
    scale.log = pane.logScale;
    // A fixed range is taken as given here but still passes through the log and order checks at
    // the end.
    if (!pane.autoRange) {
        scale.min = pane.minimum;
        scale.max = pane.maximum;
    } else {
        TPlotSeries::Range range;
        for (size_t i = 0; i < pane.traces.size(); ++i) {
            const Decimated &d = decimated[i];
            if (!d.drawn)
                continue;
            for (const TPlotColumn &c : d.columns)
                if (c.valid) {
                    // A log scale cannot show zero or negative values, so minimum and maximum are
                    // tested apart: a column from -1 to 5 still contributes its 5.
                    if (!scale.log || c.min > 0.0)
                        widen(range, c.min);
                    if (!scale.log || c.max > 0.0)
                        widen(range, c.max);
                }
            // The samples just outside the view count too, because drawTrace draws lines to them
            // and those lines cross the pane.
            for (const auto &[has, sample] : {std::pair{d.edges.hasBefore, d.edges.before}, std::pair{d.edges.hasAfter, d.edges.after}})
                if (has && (!scale.log || sample.value > 0.0))
                    widen(range, sample.value);
        }
    // Without a usable value the scale keeps the limits it started with.
    if (range.finite) {
            scale.min = range.min;
            scale.max = range.max;
        }
        const double span = scale.max - scale.min;
        if (!(span > 0.0)) {
            // A flat signal has no span to scale by, so it gets room around it: a constant 20
            // gives 18 to 22, a constant 0 gives -0.5 to 0.5.
            const double pad = std::max(std::abs(scale.min) * 0.1, 0.5);
            scale.min -= pad;
            scale.max += pad;
        } else if (!scale.log) {
            // Five percent of air on each side, 0 to 100 becoming -5 to 105. A log scale is left
            // out, since subtracting could take its minimum to zero or below; it gets a factor
            // instead.
            scale.min -= span * 0.05;
            scale.max += span * 0.05;
        }
    }
    if (scale.log) {
        // Makes the minimum positive before a logarithm is taken of it. A fixed range of 0 to 50
        // starts at 50 / 1000 = 0.05, which the margin below then lowers to about 0.042.
        if (!(scale.min > 0.0))
            scale.min = scale.max > 0.0 ? scale.max / 1000.0 : 1e-3;
        if (!(scale.max > scale.min))
            scale.max = scale.min * 10.0;
        scale.min /= 1.2;
        scale.max *= 1.2;
    }
    // The last guard for toY, which divides by the span: a fixed range of 5 to 5 becomes 5 to 6.
    if (!(scale.max > scale.min))
        scale.max = scale.min + 1.0;
    return scale;
}

void TPlotRenderer::Render(QPainter &painter, const QRectF &area, const TPlotLayout &layout, const TPlotSampleStore &store,
                           const TPlotRenderOptions &options)
{
    m_time = options.time;
    // Time and pixel conversions divide by the width, so an empty or reversed range becomes one
    // microsecond wide.
    if (!(m_time.width() > 0.0))
        m_time.to = m_time.from + 1.0;
    layoutPanes(area, layout.panes.size());
    // One scale per rectangle, filled in by drawPane; the single rectangle of an empty layout
    // keeps the default one.
    m_scales.assign(m_paneRects.size(), PaneScale{});
    painter.save();
    painter.fillRect(area, Qt::white);
    if (layout.panes.empty()) {
        painter.setPen(Qt::darkGray);
        painter.drawText(m_paneRects.front(), Qt::AlignCenter,
                         QStringLiteral("No signals: add one with Add Signal..., the Signals window's Plot entry, or by dropping it here."));
    }
    // Has to follow layoutPanes, whose widths set the number of columns, and precede drawPane,
    // which fits and draws those columns.
    decimateAll(layout, store);
    for (size_t i = 0; i < layout.panes.size(); ++i)
        drawPane(painter, i, layout.panes[i], store, options);
    // The panes share one time axis, so it is drawn once, under the lowest.
    drawTimeAxis(painter, m_paneRects.back());
    QString header = CursorText(options);
    if (!options.status.isEmpty())
        header += (header.isEmpty() ? QString() : QStringLiteral("   ")) + options.status;
    if (!header.isEmpty()) {
        painter.setPen(Qt::darkGray);
        painter.drawText(QRectF(area.left(), area.top(), area.width() - RightMargin - 4, 18), Qt::AlignRight | Qt::AlignTop,
                         header);
    }
    painter.restore();
}

void TPlotRenderer::drawPane(QPainter &painter, size_t index, const TPlotPane &pane, const TPlotSampleStore &store,
                             const TPlotRenderOptions &options)
{
    const QRectF &rect = m_paneRects[index];
    const std::vector<Decimated> &decimated = m_decimated[index];
    const PaneScale scale = fitPane(pane, decimated);
    // Stored for ValueRange and ValueAtY, which are asked between drawings.
    m_scales[index] = scale;
    painter.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 1));
    painter.setBrush(QColor(0xfb, 0xfb, 0xfb));
    painter.drawRect(rect);
    painter.setBrush(Qt::NoBrush);
    drawValueAxis(painter, rect, scale, pane, store);

    painter.save();
    // One extra pixel above and below keeps a line that runs along the pane's border. The sides
    // are not widened, so the ends of lines to samples outside the view are cut off.
    painter.setClipRect(rect.adjusted(0, -1, 0, 1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Counts the traces a database has and, among those, the ones with samples; the two numbers
    // choose the message below.
    size_t known = 0, present = 0;
    for (size_t i = 0; i < pane.traces.size(); ++i) {
        const TPlotTrace &trace = pane.traces[i];
        if (!decimated[i].drawn)
            continue;
        const TPlotSampleStore::Entry &entry = store.At(trace.entry);
        ++known;
        present += entry.series.Empty() ? 0 : 1;
        drawTrace(painter, rect, scale, entry, decimated[i], QColor::fromRgb(trace.color));
    }
    for (const std::optional<double> &cursor : {options.cursorA, options.cursorB}) {
        if (!cursor)
            continue;
        const double x = XAtTime(*cursor);
        painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1, cursor == options.cursorA ? Qt::SolidLine : Qt::DashLine));
        painter.drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    }
    // Lifts the clip before the message and the legend are drawn.
    painter.restore();
    if (present == 0 && !pane.traces.empty()) {
        painter.setPen(Qt::darkGray);
        painter.drawText(rect, Qt::AlignCenter,
                         known == 0 ? QStringLiteral("Missing: no loaded database has this pane's signals.")
                                    : QStringLiteral("No data: the message of this pane's signals has not been received."));
    }
    drawLegend(painter, rect, pane, store, options);
}

void TPlotRenderer::drawTrace(QPainter &painter, const QRectF &rect, const PaneScale &scale,
                              const TPlotSampleStore::Entry &entry, const Decimated &decimated, QColor color)
{
    // One vertical line per pixel column from its minimum to its maximum, which
    // also reaches the last value of the column before when they touch: a line
    // between neighbours drawn one column wide. Lines between columns further
    // apart join the last value of one to the first of the next (a step for an
    // enumeration). A drawing costs the same for a few or millions of samples.
    const std::vector<TPlotColumn> &columns = decimated.columns;
    const TPlotEdges &edges = decimated.edges;
    // Enumerations and one-bit signals have no values in between, so they are drawn as steps
    // instead of slopes.
    const bool steps = isEnumeration(entry) || (entry.signal && entry.signal->length == 1);
    m_lines.clear();
    bool connected = false;   // a line continues from (lastX, lastValue)
    double lastX = 0.0;
    double lastValue = 0.0;
    auto join = [&](double x, double value) {
        const double y = scale.toY(rect, value);
        if (steps) {
            const double lastY = scale.toY(rect, lastValue);
            // The old value is held up to x, then a vertical line leads to the new one.
            m_lines.emplace_back(lastX, lastY, x, lastY);
            m_lines.emplace_back(x, lastY, x, y);
        } else {
            m_lines.emplace_back(lastX, scale.toY(rect, lastValue), x, y);
        }
    };
    // If the sample before the view is a gap, nothing is connected and the trace begins at its
    // first valid column.
    if (edges.hasBefore && isFinite(edges.before.value)) {
        // However old the sample is, its line starts at most two pixels left of the pane, just
        // outside the clip.
        lastX = std::max(XAtTime(double(edges.before.timeUs)), rect.left() - 2.0);
        lastValue = edges.before.value;
        connected = true;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const TPlotColumn &c = columns[i];
        // An empty column leaves lastX where it was, so the next valid column sees a distance
        // above one pixel and is joined by a line.
        if (!c.valid)
            continue;
        // Aims at the middle of the pixel column.
        const double x = rect.left() + double(i) + 0.5;
        double low = c.min, high = c.max;
        if (connected && !c.breakBefore) {
            // Neighbouring columns need no line of their own. If the last one ended at 3 and this
            // one spans 5 to 8, the bar is drawn from 3 to 8 and the two touch.
            if (x - lastX <= 1.0) {
                low = std::min(low, lastValue);
                high = std::max(high, lastValue);
            } else {
                join(x, c.first);
            }
        }
        const double top = scale.toY(rect, high), bottom = scale.toY(rect, low);
        // A single pixel still shows: a line of no length draws nothing.
        m_lines.emplace_back(x, bottom, x + (bottom - top < 0.5 ? 0.5 : 0.0), top);
        lastX = x;
        lastValue = c.last;
        // A gap after the column's last value ends the line here, so nothing joins it to the next
        // column or to the sample after the view.
        connected = !c.breakAfter;
    }
    if (connected && edges.hasAfter && isFinite(edges.after.value))
        join(std::min(XAtTime(double(edges.after.timeUs)), rect.right() + 2.0), edges.after.value);
    painter.setPen(QPen(color, 0));   // cosmetic: the raster engine's fast line path
    painter.drawLines(m_lines.data(), int(m_lines.size()));
}

void TPlotRenderer::drawValueAxis(QPainter &painter, const QRectF &rect, const PaneScale &scale, const TPlotPane &pane,
                                  const TPlotSampleStore &store)
{
    const QFontMetricsF metrics(painter.font());
    // Allows one tick per 2.2 text heights, and never fewer than two.
    const double rows = std::max(2.0, rect.height() / (metrics.height() * 2.2));
    // An enumeration alone in its pane shows its labels on the axis.
    const TPlotSampleStore::Entry *enumeration = nullptr;
    if (pane.traces.size() == 1 && pane.traces[0].entry >= 0 && isEnumeration(store.At(pane.traces[0].entry)))
        enumeration = &store.At(pane.traces[0].entry);
    auto tick = [&](double v, const QString &text) {
        const double y = scale.toY(rect, v);
        // Callers may offer values outside the scale; they are dropped here, with half a pixel of
        // tolerance so that ticks on the border survive rounding.
        if (y < rect.top() - 0.5 || y > rect.bottom() + 0.5)
            return;
        painter.setPen(QPen(QColor(0xe4, 0xe4, 0xe4), 1));
        painter.drawLine(QPointF(rect.left() + 1, y), QPointF(rect.right() - 1, y));
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.drawText(QRectF(rect.left() - LeftMargin, y - metrics.height() / 2, LeftMargin - 5, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, LeftMargin - 8));
    };
    if (enumeration) {
        const TDbSignal &signal = *enumeration->signal;
        size_t shown = 0;
        for (const TDbValueDescription &d : signal.valueDescriptions) {
            const double v = double(d.raw) * signal.factor + signal.offset;
            if (v >= scale.min && v <= scale.max)
                ++shown;
        }
        // Only labels within the scale count towards the limit: with 10 rows up to 15 are
        // accepted. Beyond that the labels would crowd each other, and the numeric axis below is
        // used.
        if (shown <= size_t(rows * 1.5)) {
            for (const TDbValueDescription &d : signal.valueDescriptions)
                tick(double(d.raw) * signal.factor + signal.offset, QString::fromUtf8(d.text.data(), qsizetype(d.text.size())));
            return;
        }
    }
    if (scale.log) {
        // One tick per power of ten, starting and ending outside the scale. For 0.8 to 120 it
        // offers 0.1 to 1000, of which tick draws 1, 10 and 100.
        for (double p = std::floor(std::log10(scale.min)); p <= std::ceil(std::log10(scale.max)); p += 1.0)
            tick(std::pow(10.0, p), QString::number(std::pow(10.0, p), 'g', 6));
        return;
    }
    const double step = niceStep(scale.max - scale.min, rows);
    // Starts at the first multiple of the step within the scale: minimum 1.3 with step 0.5 starts
    // at 1.5.
    for (double v = std::ceil(scale.min / step) * step; v <= scale.max; v += step)
        tick(v, numberText(v, step));
}

void TPlotRenderer::drawLegend(QPainter &painter, const QRectF &rect, const TPlotPane &pane, const TPlotSampleStore &store,
                               const TPlotRenderOptions &options)
{
    const QFontMetricsF metrics(painter.font());
    const double line = metrics.height() + 2;
    double y = rect.top() + 4;
    for (const TPlotTrace &trace : pane.traces) {
        // Stops when the next row would leave the pane, so a low pane lists only its first traces.
        if (y + line > rect.bottom())
            break;
        QString text = QString::fromStdString(trace.key.text());
        if (trace.entry < 0 || !store.At(trace.entry).match) {
            text += QStringLiteral("  (missing: no database has this signal)");
        } else {
            const TPlotSampleStore::Entry &entry = store.At(trace.entry);
            if (entry.signal && !entry.signal->unit.empty())
                text += QStringLiteral(" [") + QString::fromUtf8(entry.signal->unit.data(), qsizetype(entry.signal->unit.size()))
                    + QLatin1Char(']');
            TPlotSample a, b;
            // The samples a and b are read further down only where At has reported success.
            const bool hasA = options.cursorA && entry.series.At(int64_t(*options.cursorA), a);
            const bool hasB = options.cursorB && entry.series.At(int64_t(*options.cursorB), b);
            if (hasA)
                text += QStringLiteral("  A: ") + ValueText(entry, a.value);
            if (hasB)
                text += QStringLiteral("  B: ") + ValueText(entry, b.value);
            // A gap under either cursor has no finite value, so no difference is shown.
            if (hasA && hasB && isFinite(a.value) && isFinite(b.value))
                text += QStringLiteral("  \u0394: ") + QString::number(b.value - a.value, 'g', 8);
            // The newest value is shown as long as cursor A is not set, even if cursor B is.
            if (!options.cursorA && !entry.series.Empty())
                text += QStringLiteral("  ") + ValueText(entry, entry.series.LastValue());
        }
        // The 26 pixels hold the colour mark and the text's indent of 22, with a little to spare.
        // A long text is limited to the pane's width and elided.
        const double width = std::min(metrics.horizontalAdvance(text) + 26, rect.width() - 8);
        const QRectF box(rect.left() + 4, y, width, line);
        painter.fillRect(box, QColor(255, 255, 255, 210));
        painter.fillRect(QRectF(box.left() + 3, y + line / 2 - 2, 14, 4), QColor::fromRgb(trace.color));
        painter.setPen(trace.entry < 0 || !store.At(trace.entry).match ? QColor(0xa0, 0x20, 0x20) : QColor(0x20, 0x20, 0x20));
        painter.drawText(box.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, width - 24));
        y += line;
    }
}

void TPlotRenderer::drawTimeAxis(QPainter &painter, const QRectF &rect)
{
    const QFontMetricsF metrics(painter.font());
    // About one label per 110 pixels: a pane 1100 wide showing 10 s gets a tick every second.
    const double step = niceStep(m_time.width(), rect.width() / 110.0);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    // Ticks sit on multiples of the step, so they move along with the data when the live view
    // scrolls.
    for (double t = std::ceil(m_time.from / step) * step; t <= m_time.to; t += step) {
        const double x = XAtTime(t);
        painter.drawLine(QPointF(x, rect.bottom()), QPointF(x, rect.bottom() + 4));
        painter.drawText(QRectF(x - 60, rect.bottom() + 5, 120, metrics.height()), Qt::AlignHCenter | Qt::AlignTop, TimeText(t, step));
    }
    painter.drawText(QRectF(rect.left(), rect.bottom() + 5 + metrics.height(), rect.width(), metrics.height()),
                     Qt::AlignRight | Qt::AlignTop, QStringLiteral("Time"));
}
