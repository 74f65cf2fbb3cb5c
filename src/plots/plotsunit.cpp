// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotsunit.h"

#include "plots/plotcsv.h"
#include "plots/plotpickerunit.h"
#include "plots/plotrenderfile.h"

#include <QAction>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

// Turns mouse, wheel and drop input into changes of a plot's layout and time range, and draws the
// result. TPlotsForm owns the layout and the view state, and its canvas works on both by
// reference. Edits on the canvas need no copying back, but the form has to be told through
// viewChanged to refresh its buttons. Layout edits made through the form end in changed(), which
// refreshes the actions, emits layoutChanged and repaints. A trace with a non-negative entry holds
// one Add on the host's store, which must be paired with one Release before the trace goes.
constexpr int DragThreshold = 4;   // pixels before a press becomes a drag

// Accepts a line when its first dot has text on both sides and it contains no space: "ENGINE.RPM"
// passes, ".RPM", "ENGINE." and "see a.b" do not. Trimming also removes the carriage return of
// CRLF text. Null or non-text data gives an empty list, which both drag handlers take as a
// refusal.
QStringList namesOf(const QMimeData *mime)
{
    QStringList names;
    if (!mime || !mime->hasText())
        return names;
    for (const QString &line : mime->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = line.trimmed();
        const int dot = name.indexOf(QLatin1Char('.'));
        if (dot > 0 && dot < name.size() - 1 && !name.contains(QLatin1Char(' ')))
            names << name;
    }
    return names;
}

} // namespace

TPlotCanvas::TPlotCanvas(TPlotLayout &layout, TPlotViewState &view, const TPlotSampleStore &store, QWidget *parent)
    : QWidget(parent), m_layout(layout), m_view(view), m_store(store)
{
    setObjectName(QStringLiteral("pntPlot"));
    setAccessibleName(QStringLiteral("Plot"));
    setAcceptDrops(true);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 120);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPlotCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TPlotRenderOptions options;
    options.time = m_view.Range();
    options.cursorA = m_view.cursorA;
    options.cursorB = m_view.cursorB;
    options.status = Status;
    m_renderer.Render(painter, rect(), m_layout, m_store, options);
    // The band is drawn over the finished plot and is not part of the render options, so exported
    // images never contain it.
    if (m_drag == Drag::Band) {
        const int left = std::min(m_pressAt.x(), m_lastAt.x());
        const int right = std::max(m_pressAt.x(), m_lastAt.x());
        painter.fillRect(QRect(left, 0, right - left, height()), QColor(40, 100, 200, 50));
    }
}

void TPlotCanvas::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 per wheel notch. One notch forward gives the factor 0.8, two give 0.64, one
    // back gives 1.25; the fractions of fine-grained devices work too. Purely horizontal scrolling
    // gives 0 and changes nothing.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0)
        return;
    const double factor = std::pow(0.8, steps);
    const QPointF at = event->position();
    const int pane = m_renderer.PaneAt(at);
    if (event->modifiers() & Qt::ShiftModifier) {
        // PaneAt is not given the layout, so its index is checked against the present panes before
        // use.
        if (pane >= 0 && size_t(pane) < m_layout.panes.size()) {
            TPlotPane &p = m_layout.panes[size_t(pane)];
            const auto [lo, hi] = m_renderer.ValueRange(pane);
            const double center = m_renderer.ValueAtY(pane, at.y());
            // Without this the limits set next would not be a manual range. The value under the
            // mouse keeps its relative place: with 0 to 100, the mouse at 25 and factor 0.8, the
            // range becomes 5 to 85, and 25 is still a quarter of the way up. This branch bypasses
            // the view state, so it neither pauses a live view nor adds an undo step.
            p.autoRange = false;
            p.minimum = center - (center - lo) * factor;
            p.maximum = center + (hi - center) * factor;
        }
    } else {
        m_view.ZoomAround(m_renderer.TimeAtX(at.x()), factor);
    }
    event->accept();
    // Zooming in time may have paused the view and added an undo step; the form updates its Pause
    // and Undo buttons on this signal.
    Q_EMIT viewChanged();
    update();
}

void TPlotCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Both points start at the press, so the first move past the threshold also covers the pixels
    // held back until then.
    m_pressAt = m_lastAt = event->position().toPoint();
    m_moved = false;
    m_dragPane = m_renderer.PaneAt(event->position());
    // Left of the first pane's rectangle counts as the value axis. The empty check has to come
    // first because front() needs an element.
    const bool onValueAxis = !m_renderer.PaneRects().empty() && event->position().x() < m_renderer.PaneRects().front().left();
    // Shift wins over the axis, so a Shift+drag that starts on the value axis still draws a band.
    // The mode is fixed here and does not follow later modifier changes.
    m_drag = event->modifiers() & Qt::ShiftModifier ? Drag::Band : onValueAxis ? Drag::ValuePan : Drag::Pan;
}

void TPlotCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == Drag::None)
        return;
    const QPoint at = event->position().toPoint();
    // Small jitter must not turn a click into a drag: from (10,10) to (12,11) is a distance of 3
    // and is ignored. Once m_moved is set the test is skipped, so returning to the start stays a
    // drag.
    if (!m_moved && (at - m_pressAt).manhattanLength() < DragThreshold)
        return;
    if (m_drag == Drag::Pan) {
        // Last minus current, so that the plot follows the pointer: moving right gives a negative
        // dt and shows earlier times.
        const double dt = m_renderer.TimeAtX(m_lastAt.x()) - m_renderer.TimeAtX(at.x());
        m_view.PanBy(dt, !m_moved);   // one undo step for the whole drag
        Q_EMIT viewChanged();
    } else if (m_drag == Drag::ValuePan && m_dragPane >= 0 && size_t(m_dragPane) < m_layout.panes.size()) {
        TPlotPane &p = m_layout.panes[size_t(m_dragPane)];
        const auto [lo, hi] = m_renderer.ValueRange(m_dragPane);
        // The same last-minus-current difference is added to both limits, which shifts the range
        // and keeps its width.
        const double dv = m_renderer.ValueAtY(m_dragPane, m_lastAt.y()) - m_renderer.ValueAtY(m_dragPane, at.y());
        p.autoRange = false;
        p.minimum = lo + dv;
        p.maximum = hi + dv;
    }
    // Set after PanBy has read it, since the first pan step must still see false. It is also set
    // when no pane was hit, so that the release does not place a cursor.
    m_moved = true;
    m_lastAt = at;
    update();
}

void TPlotCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None)
        return QWidget::mouseReleaseEvent(event);
    const Drag drag = m_drag;
    // Cleared before anything else, so that later moves are ignored until the next press.
    m_drag = Drag::None;
    // A press that never became a drag is a click, whatever mode it began in. Ctrl is read at the
    // release, not at the press.
    if (!m_moved) {
        const double t = m_renderer.TimeAtX(event->position().x());
        if (event->modifiers() & Qt::ControlModifier)
            m_view.cursorB = t;
        else
            m_view.cursorA = t;
    } else if (drag == Drag::Band && std::abs(m_lastAt.x() - m_pressAt.x()) >= DragThreshold) {
        // The band may have been drawn right to left, so the ends are put in order. A band
        // narrower than the threshold at release zooms nothing and sets no cursor either.
        const double a = m_renderer.TimeAtX(m_pressAt.x());
        const double b = m_renderer.TimeAtX(m_lastAt.x());
        m_view.ZoomTo({std::min(a, b), std::max(a, b)});
    }
    Q_EMIT viewChanged();
    update();
}

// Qt delivers a full press and release before the double click, so cursor A has already been
// placed by then. The release that follows finds no drag and goes to the base class.
void TPlotCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int pane = m_renderer.PaneAt(event->position());
    if (pane >= 0 && size_t(pane) < m_layout.panes.size() && event->position().x() < m_renderer.PaneRects().front().left()) {
        m_layout.panes[size_t(pane)].autoRange = true;   // fit the value axis alone
    } else {
        // Only the time range is fitted here; the panes keep their value ranges.
        m_view.FitAll(fitAll(m_layout, m_store));
    }
    Q_EMIT viewChanged();
    update();
}

void TPlotCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (!namesOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TPlotCanvas::dropEvent(QDropEvent *event)
{
    const QStringList names = namesOf(event->mimeData());
    if (names.isEmpty())
        return;
    event->acceptProposedAction();
    // Dropped onto a pane: into that pane; below the panes: new panes.
    const int pane = (event->modifiers() & Qt::ShiftModifier) ? -1 : m_renderer.PaneAt(event->position());
    // A pane of -1 makes AddSignals open a new pane for each name. Shift asks for that even over a
    // pane, and an empty layout always does.
    Q_EMIT signalsDropped(names, m_layout.panes.empty() ? -1 : pane);
}

void TPlotCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    const int pane = m_renderer.PaneAt(event->pos());
    if (pane < 0 || size_t(pane) >= m_layout.panes.size())
        return;
    event->accept();
    Q_EMIT paneMenuRequested(pane, event->globalPos());
}

// Builds the tool bar, then the canvas, then the connections, and sets the first state last.
// updateActions writes to the canvas as well as to the actions, so it must not run before both
// exist.
TPlotsForm::TPlotsForm(const QString &title, const TPlotHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    // The default asks through the standard dialog; a caller can replace the function to answer
    // without one.
    ChooseColor = [this](QColor initial, const QString &title) { return QColorDialog::getColor(initial, this, title); };
    setObjectName(QStringLiteral("PlotForm"));
    setWindowTitle(title);
    setAccessibleName(title);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("tlbPlot"));
    m_bar->setAccessibleName(QStringLiteral("Plot tool bar"));
    m_bar->setIconSize(QSize(16, 16));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const char *name, const QString &text, const QString &tip) {
        QAction *action = m_bar->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(tip);
        if (QWidget *button = m_bar->widgetForAction(action))
            button->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        return action;
    };
    actAdd = add("actPlotAddSignal", QStringLiteral("&Add Signal..."), QStringLiteral("Add signals of the loaded databases"));
    actRemovePane = add("actPlotRemovePane", QStringLiteral("Remove Pane"), QStringLiteral("Remove the last pane"));
    m_bar->addSeparator();
    actPause = add("actPlotPause", QStringLiteral("&Pause"), QStringLiteral("Stop following the newest data (the view stays)"));
    actPause->setCheckable(true);
    auto *lblSpan = new QLabel(QStringLiteral(" Span "), m_bar);
    m_bar->addWidget(lblSpan);
    spnSpan = new QDoubleSpinBox(m_bar);
    spnSpan->setObjectName(QStringLiteral("spnPlotSpan"));
    spnSpan->setAccessibleName(QStringLiteral("Span in seconds"));
    spnSpan->setRange(0.01, 86400.0);
    spnSpan->setDecimals(2);
    spnSpan->setSuffix(QStringLiteral(" s"));
    // Set before valueChanged is connected, so that opening a window does not announce a changed
    // layout.
    spnSpan->setValue(m_layout.spanSeconds);
    lblSpan->setBuddy(spnSpan);
    m_bar->addWidget(spnSpan);
    m_bar->addSeparator();
    actFit = add("actPlotFitAll", QStringLiteral("&Fit All"), QStringLiteral("Show the whole log"));
    actUndo = add("actPlotUndoZoom", QStringLiteral("&Undo Zoom"), QStringLiteral("Back to the view before the last zoom"));
    actLog = add("actPlotLogScale", QStringLiteral("&Log Scale"),
                 QStringLiteral("Logarithmic value axes in every pane (one pane's alone: right-click it)"));
    actLog->setCheckable(true);
    actCursors = add("actPlotClearCursors", QStringLiteral("Clear Cursors"), QStringLiteral("Remove cursors A and B (click and Ctrl+click put them)"));
    actExport = add("actPlotExport", QStringLiteral("&Export..."), QStringLiteral("Save the plot as PNG or SVG, or its visible samples as CSV"));

    // The canvas keeps references to these members and to the host's store, so host.store must not
    // be null.
    m_canvas = new TPlotCanvas(m_layout, m_view, *m_host.store, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_canvas, 1);

    connect(actAdd, &QAction::triggered, this, &TPlotsForm::addSignalsDialog);
    // With no panes this passes -1, which removePane rejects.
    connect(actRemovePane, &QAction::triggered, this, [this] { removePane(int(m_layout.panes.size()) - 1); });
    connect(actPause, &QAction::toggled, this, [this](bool paused) {
        m_view.SetPaused(paused);
        updateActions();
    });
    connect(spnSpan, &QDoubleSpinBox::valueChanged, this, [this](double seconds) {
        m_layout.spanSeconds = seconds;
        Q_EMIT layoutChanged();
        m_canvas->update();
    });
    connect(actFit, &QAction::triggered, this, [this] {
        // Manual value ranges are given up too, so that this button fits both axes.
        for (TPlotPane &pane : m_layout.panes)
            pane.autoRange = true;
        m_view.FitAll(allData());
        updateActions();
        m_canvas->update();
    });
    connect(actUndo, &QAction::triggered, this, [this] {
        m_view.UndoZoom();
        updateActions();
        m_canvas->update();
    });
    // Runs for user toggles only, because updateActions blocks the signal when it merely mirrors
    // the panes. With no panes, changed() unchecks the button again at once.
    connect(actLog, &QAction::toggled, this, [this](bool log) {
        for (TPlotPane &pane : m_layout.panes)
            pane.logScale = log;
        changed();
    });
    connect(actCursors, &QAction::triggered, this, [this] {
        m_view.cursorA.reset();
        m_view.cursorB.reset();
        m_canvas->update();
    });
    connect(actExport, &QAction::triggered, this, &TPlotsForm::exportDialog);
    connect(m_canvas, &TPlotCanvas::viewChanged, this, &TPlotsForm::updateActions);
    connect(m_canvas, &TPlotCanvas::signalsDropped, this, [this](const QStringList &names, int pane) { AddSignals(names, pane); });
    connect(m_canvas, &TPlotCanvas::paneMenuRequested, this, [this](int pane, const QPoint &at) {
        QMenu *menu = PaneMenu(pane, this);
        // popup() returns while the menu is still open, so the menu has to delete itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    m_view.SetLive(false, allData());
    updateActions();
}

// Gives back the entries that are still attached, so the store has to outlive the form.
TPlotsForm::~TPlotsForm()
{
    for (TPlotPane &pane : m_layout.panes)
        for (TPlotTrace &trace : pane.traces)
            if (trace.entry >= 0)
                m_host.store->Release(trace.entry);
}

TPlotTimeRange TPlotsForm::allData() const { return fitAll(m_layout, *m_host.store); }

// Names that do not parse are skipped, and if none is left nothing changes and no signal is
// emitted. A name given twice yields two traces, each with its own Add.
void TPlotsForm::AddSignals(const QStringList &names, int pane)
{
    bool added = false;
    for (const QString &name : names) {
        TPlotSignalKey key;
        if (!TPlotSignalKey::parse(name.toStdString(), key))
            continue;
        // Has to be asked before Add, which makes the key known to the store. Only a new entry is
        // filled from the past messages; one that another trace already uses has its samples.
        const bool fresh = m_host.store->Find(key) < 0;
        // traceCount() is read before this trace is in the layout, so successive signals get
        // successive default colours.
        TPlotTrace trace{key, TPlotLayout::defaultColor(m_layout.traceCount()), m_host.store->Add(key)};
        if (fresh && m_host.fill)
            m_host.fill(trace.entry);
        if (pane >= 0 && size_t(pane) < m_layout.panes.size())
            m_layout.panes[size_t(pane)].traces.push_back(trace);
        else
            m_layout.panes.push_back({{trace}, actLog->isChecked()});
        added = true;
    }
    if (!added)
        return;
    // A stopped view is widened to include the new samples, which also clears its undo steps. A
    // live view keeps its range, even when paused.
    if (!m_view.Live())
        m_view.SetLive(false, allData());
    changed();
}

// Expects the layout to have been written directly through Layout(). Traces that already have an
// entry are skipped, so a second call does not Add them again. No layoutChanged is emitted, since
// loading is not an edit.
void TPlotsForm::AttachLayout()
{
    for (TPlotPane &pane : m_layout.panes)
        for (TPlotTrace &trace : pane.traces)
            if (trace.entry < 0) {
                const bool fresh = m_host.store->Find(trace.key) < 0;
                trace.entry = m_host.store->Add(trace.key);
                if (fresh && m_host.fill)
                    m_host.fill(trace.entry);
            }
    // The spin box limits and rounds what it shows: a span of 0.005 s appears as 0.01. Unblocked,
    // that value would be written back into the layout and announced as a change.
    const QSignalBlocker blocker(spnSpan);
    spnSpan->setValue(m_layout.spanSeconds);
    m_view.SetLive(m_view.Live(), allData());
    updateActions();
    m_canvas->update();
}

// Ignores an index out of range. The entries are released first because erasing the pane destroys
// the only record of them.
void TPlotsForm::removePane(int pane)
{
    if (pane < 0 || size_t(pane) >= m_layout.panes.size())
        return;
    for (TPlotTrace &trace : m_layout.panes[size_t(pane)].traces)
        if (trace.entry >= 0)
            m_host.store->Release(trace.entry);
    m_layout.panes.erase(m_layout.panes.begin() + pane);
    changed();
}

// The view state drops any pause, so the button is unchecked to match; its signal is blocked
// because nothing is left for the handler to do.
void TPlotsForm::SetLive(bool live)
{
    m_view.SetLive(live, allData());
    const QSignalBlocker blocker(actPause);
    actPause->setChecked(false);
    updateActions();
    m_canvas->update();
}

// Repaints even when the range stands still, since new samples may fall inside it.
void TPlotsForm::Tick(double newestUs)
{
    if (m_view.Following())
        m_view.Follow(newestUs, m_layout.spanSeconds);
    m_canvas->update();
}

// Brings the actions and the status text in line with the view and the layout. It does not
// repaint, so a caller that needs the new status visible at once must call update() on the canvas.
void TPlotsForm::updateActions()
{
    actPause->setEnabled(m_view.Live());
    if (actPause->isChecked() != m_view.Paused()) {
        const QSignalBlocker blocker(actPause);
        actPause->setChecked(m_view.Paused());
    }
    actUndo->setEnabled(m_view.CanUndoZoom());
    actRemovePane->setEnabled(!m_layout.panes.empty());
    actExport->setEnabled(!m_layout.panes.empty());
    // Checked while every pane is logarithmic.
    const bool allLog = !m_layout.panes.empty()
        && std::all_of(m_layout.panes.begin(), m_layout.panes.end(), [](const TPlotPane &pane) { return pane.logScale; });
    if (actLog->isChecked() != allLog) {
        // Essential: with two logarithmic panes, switching one to linear unchecks the button, and
        // an unblocked toggled(false) would make the other pane linear as well.
        const QSignalBlocker blocker(actLog);
        actLog->setChecked(allLog);
    }
    m_canvas->Status = !m_view.Live() ? QString() : m_view.Paused() ? QStringLiteral("Paused") : QStringLiteral("Live");
}

void TPlotsForm::changed()
{
    updateActions();
    Q_EMIT layoutChanged();
    m_canvas->update();
}

// Expects any index; one out of range gives an empty menu instead of null. The handlers capture
// indexes and not references, because the layout can change while the menu is open.
QMenu *TPlotsForm::PaneMenu(int pane, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnuPlotPane"));
    menu->setAccessibleName(QStringLiteral("Pane %1").arg(pane + 1));
    if (pane < 0 || size_t(pane) >= m_layout.panes.size())
        return menu;
    const TPlotPane &p = m_layout.panes[size_t(pane)];
    QAction *log = menu->addAction(QStringLiteral("&Log Scale"));
    log->setObjectName(QStringLiteral("actPaneLogScale"));
    log->setCheckable(true);
    log->setChecked(p.logScale);
    connect(log, &QAction::toggled, this, [this, pane](bool on) { SetLogScale(pane, on); });
    menu->addSeparator();
    for (size_t i = 0; i < p.traces.size(); ++i) {
        const QString name = QString::fromStdString(p.traces[i].key.text());
        QMenu *signalMenu = menu->addMenu(name);
        signalMenu->setAccessibleName(name);
        QPixmap square(12, 12);
        square.fill(QColor::fromRgb(p.traces[i].color));
        signalMenu->menuAction()->setIcon(QIcon(square));
        const int trace = int(i);
        QAction *colour = signalMenu->addAction(QStringLiteral("&Colour..."));
        colour->setObjectName(QStringLiteral("actPlotColour"));
        connect(colour, &QAction::triggered, this, [this, pane, trace, name] {
            // The trace may have gone since the menu was built, so the indexes are checked before
            // its colour is read. SetColor checks them again, as the dialog runs its own event
            // loop.
            if (size_t(pane) >= m_layout.panes.size() || size_t(trace) >= m_layout.panes[size_t(pane)].traces.size())
                return;
            const QColor chosen = ChooseColor(QColor::fromRgb(m_layout.panes[size_t(pane)].traces[size_t(trace)].color),
                                              QStringLiteral("Colour of %1").arg(name));
            if (chosen.isValid())
                SetColor(pane, trace, chosen);
        });
        QAction *remove = signalMenu->addAction(QStringLiteral("&Remove Signal"));
        remove->setObjectName(QStringLiteral("actPlotRemoveSignal"));
        connect(remove, &QAction::triggered, this, [this, pane, trace] { RemoveSignal(pane, trace); });
    }
    menu->addSeparator();
    QAction *removePaneAction = menu->addAction(QStringLiteral("Remove &Pane"));
    removePaneAction->setObjectName(QStringLiteral("actPaneRemove"));
    connect(removePaneAction, &QAction::triggered, this, [this, pane] { removePane(pane); });
    return menu;
}

void TPlotsForm::SetLogScale(int pane, bool log)
{
    if (pane < 0 || size_t(pane) >= m_layout.panes.size())
        return;
    m_layout.panes[size_t(pane)].logScale = log;
    changed();
}

void TPlotsForm::SetColor(int pane, int trace, QColor color)
{
    if (pane < 0 || size_t(pane) >= m_layout.panes.size() || trace < 0
        || size_t(trace) >= m_layout.panes[size_t(pane)].traces.size() || !color.isValid())
        return;
    // QColor adds the opacity in the top byte, while traces store plain RGB: 0xffff0000 becomes
    // 0x00ff0000.
    m_layout.panes[size_t(pane)].traces[size_t(trace)].color = color.rgb() & 0xffffffu;
    changed();
}

void TPlotsForm::RemoveSignal(int pane, int trace)
{
    if (pane < 0 || size_t(pane) >= m_layout.panes.size())
        return;
    std::vector<TPlotTrace> &traces = m_layout.panes[size_t(pane)].traces;
    if (trace < 0 || size_t(trace) >= traces.size())
        return;
    // The last signal takes its pane with it. removePane releases the entry, so releasing it here
    // as well would count twice.
    if (traces.size() == 1)
        return removePane(pane);
    if (traces[size_t(trace)].entry >= 0)
        m_host.store->Release(traces[size_t(trace)].entry);
    traces.erase(traces.begin() + trace);
    changed();
}

void TPlotsForm::addSignalsDialog()
{
    TPlotSignalPicker picker(m_host.availableSignals ? m_host.availableSignals() : QStringList(), this);
    if (picker.exec() == QDialog::Accepted)
        AddSignals(picker.Selected());
}

// A name without a known image suffix is written as PNG under the name as given. The status text
// is not copied, so "Live" or "Paused" is not passed to the export.
void TPlotsForm::ExportImage(const QString &fileName, QSize size)
{
    TPlotImageFormat format;
    if (!plotImageFormatOf(fileName, format))
        format = TPlotImageFormat::Png;
    TPlotRenderOptions options;
    options.time = m_view.Range();
    options.cursorA = m_view.cursorA;
    options.cursorB = m_view.cursorB;
    QString error;
    if (!writePlotImage(fileName, format, size, m_layout, *m_host.store, options, error) && m_host.report)
        m_host.report(QStringLiteral("Plot not exported to %1: %2").arg(fileName, error));
}

bool TPlotsForm::ExportCsv(const QString &fileName)
{
    std::ofstream out(fileName.toStdString(), std::ios::binary | std::ios::trunc);
    if (out)
        writePlotCsv(out, m_layout, *m_host.store, m_view.Range());
    // Closing flushes the buffer, so a write error such as a full disk may show only now. The
    // stream is therefore tested after close, which also catches a failed open.
    out.close();
    if (!out && m_host.report)
        m_host.report(QStringLiteral("Plot not exported to %1: the file cannot be written").arg(fileName));
    return bool(out);
}

void TPlotsForm::exportDialog()
{
    QString filter;
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export Plot"), QString(),
        QStringLiteral("PNG image (*.png);;SVG image (*.svg);;Visible samples as CSV (*.csv)"), &filter);
    if (fileName.isEmpty())
        return;
    // Either sign is enough: "run.csv" under the PNG filter and "run" under the CSV filter both
    // give CSV.
    if (fileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) || filter.contains(QLatin1String("CSV")))
        ExportCsv(fileName);
    else
        ExportImage(fileName, m_canvas->size());
}
