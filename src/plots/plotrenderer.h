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
    // Decimates every signal of the pane once into m_decimated, for the fit and the drawing.
    void decimatePane(const TPlotPane &pane, const TPlotSampleStore &store, const QRectF &rect);
    PaneScale fitPane(const TPlotPane &pane);
    void drawPane(QPainter &painter, size_t index, const TPlotPane &pane, const TPlotSampleStore &store,
                  const TPlotRenderOptions &options);
    struct Decimated {
        std::vector<TPlotColumn> columns;
        TPlotEdges edges;
        bool drawn = false;   // a signal with samples a database knows
    };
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
    std::vector<Decimated> m_decimated;   // per signal of the pane being drawn; reused between drawings
    std::vector<QPointF> m_points;
};
