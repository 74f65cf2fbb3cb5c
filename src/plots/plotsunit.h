// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plot window: a tool bar and the canvas that draws the layout of stacked
// panes with the shared renderer. Wheel zooms the time axis (with Shift the
// value axis of the pane under the mouse), drag pans, Shift+drag zooms to the
// band, a click puts cursor A, Ctrl+click cursor B, a double click fits all.
// Signals come from Add Signal..., the Signals window's Plot entry, or dropped
// as "MESSAGE.SIGNAL" lines.

#include "plots/plotrenderer.h"
#include "plots/plotviewstate.h"

#include <QWidget>

#include <functional>

class QAction;
class QDoubleSpinBox;
class QMenu;
class QToolBar;

// What a plot window needs of its owner.
struct TPlotHost {
    TPlotSampleStore *store = nullptr;
    std::function<void(int entry)> fill;                 // a signal added after the fact
    std::function<QStringList()> availableSignals;       // "MESSAGE.SIGNAL" of every loaded signal
    std::function<void(const QString &line)> report;     // a line for the output window
};

class TPlotCanvas final : public QWidget {
    Q_OBJECT
public:
    TPlotCanvas(TPlotLayout &layout, TPlotViewState &view, const TPlotSampleStore &store, QWidget *parent = nullptr);
    const TPlotRenderer &Renderer() const { return m_renderer; }
    QString Status;

Q_SIGNALS:
    void signalsDropped(const QStringList &names, int pane);
    void viewChanged();
    void paneMenuRequested(int pane, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TPlotLayout &m_layout;
    TPlotViewState &m_view;
    const TPlotSampleStore &m_store;
    TPlotRenderer m_renderer;
    enum class Drag { None, Pan, Band, ValuePan } m_drag = Drag::None;
    QPoint m_pressAt;
    QPoint m_lastAt;
    bool m_moved = false;
    int m_dragPane = -1;
};

class TPlotsForm final : public QWidget {
    Q_OBJECT
public:
    TPlotsForm(const QString &title, const TPlotHost &host, QWidget *parent = nullptr);
    ~TPlotsForm() override;

    TPlotLayout &Layout() { return m_layout; }
    TPlotViewState &View() { return m_view; }
    TPlotCanvas *Canvas() { return m_canvas; }

    // Adds signals; pane -1 gives each a new pane.
    void AddSignals(const QStringList &names, int pane = -1);
    // The layout was loaded: attaches its signals to the store.
    void AttachLayout();
    void SetLive(bool live);
    // Per tick: follows the newest data when live and repaints.
    void Tick(double newestUs);
    void ExportImage(const QString &fileName, QSize size);
    bool ExportCsv(const QString &fileName);

    // The context menu of a pane ("Log Scale", per signal "Colour..." and
    // "Remove Signal", "Remove Pane"); the caller owns it.
    QMenu *PaneMenu(int pane, QWidget *parent);
    void SetLogScale(int pane, bool log);
    void SetColor(int pane, int trace, QColor color);
    void RemoveSignal(int pane, int trace);
    // Asks for a colour (a dialog; tests answer without one); invalid: cancelled.
    std::function<QColor(QColor initial, const QString &title)> ChooseColor;

Q_SIGNALS:
    void layoutChanged();

private:
    void addSignalsDialog();
    void removePane(int pane);
    void exportDialog();
    void updateActions();
    void changed();   // the layout changed: saved with the configuration, drawn
    TPlotTimeRange allData() const;

    TPlotHost m_host;
    TPlotLayout m_layout;
    TPlotViewState m_view;
    TPlotCanvas *m_canvas = nullptr;
    QToolBar *m_bar = nullptr;
    QAction *actAdd = nullptr;
    QAction *actPause = nullptr;
    QAction *actFit = nullptr;
    QAction *actUndo = nullptr;
    QAction *actLog = nullptr;
    QAction *actCursors = nullptr;
    QAction *actRemovePane = nullptr;
    QAction *actExport = nullptr;
    QDoubleSpinBox *spnSpan = nullptr;
};
