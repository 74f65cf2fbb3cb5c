// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws a plot layout with QPainter onto any device: a window, an image for a
// PNG, an SVG generator. Each pane gets its value axis (unit, log scale
// optional), grid, legend (name, unit, colour, value at the cursor) and its
// signals decimated to the pixel columns of the pane; the last pane carries
// the shared time axis. Enumerations are drawn as steps with their labels on
// the axis; gaps in a signal stay gaps.

#include "plots/plotdecimation.h"
#include "plots/plotlayout.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

struct TPlotRenderOptions {
    TPlotTimeRange time;
    std::optional<double> cursorA;   // microseconds
    std::optional<double> cursorB;
    QString status;                  // shown at the top right ("Paused", "Live")
};

class TPlotRenderer final {
public:
    // Lays out and draws; the geometry queries below answer for this drawing.
    void Render(QPainter &painter, const QRectF &area, const TPlotLayout &layout, const TPlotSampleStore &store,
                const TPlotRenderOptions &options);

    // The data area of each pane, as last drawn.
    const std::vector<QRectF> &PaneRects() const { return m_paneRects; }
    int PaneAt(const QPointF &point) const;   // -1 outside every pane
    double TimeAtX(double x) const;
    double XAtTime(double t) const;
    // The value range of a pane as last drawn (after fitting).
    std::pair<double, double> ValueRange(int pane) const;
    double ValueAtY(int pane, double y) const;

    // The text of a value of an entry: its label for an enumeration, else the number with its unit.
    static QString ValueText(const TPlotSampleStore::Entry &entry, double value);
    static QString TimeText(double us, double step);
    // The cursors' times and their difference ("A: 1.5 s  B: 2.25 s  Δt: 0.75 s"); empty without cursors.
    static QString CursorText(const TPlotRenderOptions &options);

private:
    struct PaneScale {
        double min = 0.0;
        double max = 1.0;
        bool log = false;
        double toY(const QRectF &r, double v) const;
        double fromY(const QRectF &r, double y) const;
    };
    void layoutPanes(const QRectF &area, size_t count);
    struct Decimated {
        std::vector<TPlotColumn> columns;
        TPlotEdges edges;
        bool drawn = false;   // a signal with samples a database knows
        // What the columns were made of: the same series, revision and view reuse them.
        const TPlotSeries *series = nullptr;
        uint64_t identity = 0;
        uint64_t revision = 0;
        double from = 0.0;
        double to = 0.0;
    };
    // Decimates every signal of every pane into m_decimated, for the fit and the
    // drawing, in parallel when there is much to read; unchanged ones are kept.
    void decimateAll(const TPlotLayout &layout, const TPlotSampleStore &store);
    PaneScale fitPane(const TPlotPane &pane, const std::vector<Decimated> &decimated);
    void drawPane(QPainter &painter, size_t index, const TPlotPane &pane, const TPlotSampleStore &store,
                  const TPlotRenderOptions &options);
    void drawTrace(QPainter &painter, const QRectF &rect, const PaneScale &scale, const TPlotSampleStore::Entry &entry,
                   const Decimated &decimated, QColor color);
    void drawValueAxis(QPainter &painter, const QRectF &rect, const PaneScale &scale, const TPlotPane &pane,
                       const TPlotSampleStore &store);
    void drawLegend(QPainter &painter, const QRectF &rect, const TPlotPane &pane, const TPlotSampleStore &store,
                    const TPlotRenderOptions &options);
    void drawTimeAxis(QPainter &painter, const QRectF &rect);

    TPlotTimeRange m_time;
    std::vector<QRectF> m_paneRects;
    std::vector<PaneScale> m_scales;
    std::vector<std::vector<Decimated>> m_decimated;   // per pane and signal; kept between drawings
    std::vector<Decimated *> m_work;                   // those to decimate in this drawing
    std::vector<QLineF> m_lines;
};
