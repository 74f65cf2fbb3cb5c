// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotwindowsunit.h"

#include "plots/plotsunit.h"
#include "signals/signaldatabases.h"
#include "trace/messagelist.h"

#include <QColor>
#include <QDockWidget>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>

namespace {
// 30 drawings a second: at least 25 even when the event loop is late now and then.
constexpr int FrameIntervalMs = 33;
}

// Keeps the plot windows of a main window supplied from one sample store. A timer feeds new
// messages into the store and then lets each form follow and repaint; it starts with a new window
// and stops itself when none is left. Measurement start, stop and database reload first bring the
// store up to date and then reset the forms' views. Settings and Apply carry the layouts to and
// from the configuration.
TPlotWindows::TPlotWindows(QMainWindow &main, const TMessageList &list, const TSignalDatabases &databases,
                           std::function<void(const QString &)> report)
    : QObject(&main), m_main(main), m_list(list), m_databases(databases), m_report(std::move(report)),
      m_store(databases.Set())
{
    m_timer = new QTimer(this);
    m_timer->setInterval(FrameIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TPlotWindows::tick);
    // The old set is gone: nothing may decode through it.
    connect(&databases, &TSignalDatabases::reloaded, this, &TPlotWindows::Reload);
}

TPlotWindows::~TPlotWindows()
{
    // The windows are deleted here, while m_store still exists, because each form releases its
    // entries in its destructor.
    blockSignals(true);   // the owner is going too: nothing is modified any more
    CloseAll();
}

// Closed docks leave null pointers in m_docks, which are skipped here, so callers get live forms
// only.
std::vector<TPlotsForm *> TPlotWindows::Windows() const
{
    std::vector<TPlotsForm *> forms;
    for (const QPointer<QDockWidget> &dock : m_docks)
        if (dock)
            if (auto *form = qobject_cast<TPlotsForm *>(dock->widget()))
                forms.push_back(form);
    return forms;
}

TPlotsForm *TPlotWindows::NewWindow(const QString &wanted)
{
    // Counts windows with a given title too, so the object names dckPlot1, dckPlot2 and so on stay
    // distinct; QMainWindow uses them to restore dock positions. Closing a single window does not
    // free its number.
    ++m_opened;
    const QString title = wanted.isEmpty() ? QStringLiteral("Plot %1").arg(m_opened) : wanted;
    TPlotHost host;
    host.store = &m_store;
    host.fill = [this](int entry) { m_store.Fill(entry, m_list); };
    host.availableSignals = [this] { return AvailableSignals(); };
    host.report = m_report;
    auto *dock = new QDockWidget(title, &m_main);
    dock->setObjectName(QStringLiteral("dckPlot%1").arg(m_opened));
    dock->setAccessibleName(title);
    // Closing destroys the dock and its form instead of hiding them, which releases the store
    // entries.
    dock->setAttribute(Qt::WA_DeleteOnClose);
    auto *form = new TPlotsForm(title, host, dock);
    dock->setWidget(form);
    m_main.addDockWidget(Qt::BottomDockWidgetArea, dock);
    // A third of the window, so that a new plot is not squeezed to its tool bar.
    m_main.resizeDocks({dock}, {std::max(260, m_main.height() / 3)}, Qt::Vertical);
    m_docks.emplace_back(dock);
    m_lastUsed = form;
    // A window opened during a measurement has to start live like the others.
    form->SetLive(m_live);
    connect(form, &TPlotsForm::layoutChanged, this, [this, form] {
        m_lastUsed = form;
        Q_EMIT layoutChanged();
    });
    // Qt clears QPointers before it emits destroyed, so a listener that calls Settings() no longer
    // sees this window.
    connect(dock, &QObject::destroyed, this, [this] { Q_EMIT layoutChanged(); });
    dock->show();
    // Needed for the first window, as tick stops the timer once it finds none.
    m_timer->start();
    Q_EMIT layoutChanged();
    return form;
}

// The target is the window opened or edited last; if there is none, a new one is made. Raising
// brings the dock forward when it is tabbed behind others.
void TPlotWindows::AddSignals(const QStringList &names)
{
    TPlotsForm *form = m_lastUsed ? m_lastUsed.data() : nullptr;
    if (!form)
        form = NewWindow();
    form->AddSignals(names);
    if (QDockWidget *dock = dockOf(form))
        dock->raise();
}

QDockWidget *TPlotWindows::dockOf(TPlotsForm *form) const
{
    return form ? qobject_cast<QDockWidget *>(form->parentWidget()) : nullptr;
}

// The address is only compared and never dereferenced, so one that matches no loaded signal simply
// gives an empty string.
QString TPlotWindows::NameOfSignal(quint64 signalAddress) const
{
    for (const auto &database : m_databases.Set().databases())
        for (const TDbMessage &message : database->messages)
            for (const TDbSignal &signal : message.signals)
                if (quint64(reinterpret_cast<uintptr_t>(&signal)) == signalAddress)
                    return QString::fromUtf8(message.name.data(), qsizetype(message.name.size())) + QLatin1Char('.')
                        + QString::fromUtf8(signal.name.data(), qsizetype(signal.name.size()));
    return {};
}

QStringList TPlotWindows::AvailableSignals() const
{
    QStringList names;
    for (const auto &database : m_databases.Set().databases())
        for (const TDbMessage &message : database->messages)
            for (const TDbSignal &signal : message.signals)
                names << QString::fromUtf8(message.name.data(), qsizetype(message.name.size())) + QLatin1Char('.')
                        + QString::fromUtf8(signal.name.data(), qsizetype(signal.name.size()));
    // Databases can share a message and signal name, and the name alone identifies a signal here.
    names.removeDuplicates();
    return names;
}

void TPlotWindows::feed()
{
    // New samples go in before sorting, so that the forms draw them in time order.
    m_store.Update(m_list);
    for (int entry : m_store.SortAll())
        if (m_report)
            m_report(QStringLiteral("Plot: the times of %1 go backwards in places; its samples are drawn in time order")
                         .arg(QString::fromStdString(m_store.At(entry).key.text())));
}

void TPlotWindows::tick()
{
    const std::vector<TPlotsForm *> forms = Windows();
    if (forms.empty()) {
        m_timer->stop();
        return;
    }
    feed();
    const int32_t count = m_list.Count();
    // Takes the last message in the list, not the largest time; an empty list counts as time 0.
    const double newest = count > 0 ? double(m_list.Get(count - 1)->msg.timestamp) : 0.0;
    for (TPlotsForm *form : forms)
        form->Tick(newest);
}

void TPlotWindows::MeasurementStarted()
{
    // Kept for windows that are opened later, which read it in NewWindow.
    m_live = true;
    m_store.Restart();
    for (TPlotsForm *form : Windows())
        form->SetLive(true);
}

void TPlotWindows::MeasurementStopped()
{
    m_live = false;
    // Messages may have arrived since the last tick. They must be in the store before
    // SetLive(false) fits each view to all the data, or the end of the log would be cut off.
    feed();
    for (TPlotsForm *form : Windows())
        form->SetLive(false);
}

// The order matters: the store gets the new set, restarts, and only then decodes the message list
// again. SetLive then drops any pause, and without a measurement it refits the views.
void TPlotWindows::Reload()
{
    m_store.SetDatabases(m_databases.Set());
    m_store.Restart();
    feed();
    for (TPlotsForm *form : Windows())
        form->SetLive(m_live);
}

void TPlotWindows::CloseAll()
{
    // Deletion is immediate and emits layoutChanged while the loop runs. Listeners may read the
    // windows, but must not open one, as that would change m_docks during the iteration.
    for (const QPointer<QDockWidget> &dock : m_docks)
        delete dock.data();
    m_docks.clear();
    // Restarts the numbering, so windows restored in the same order get the same object names
    // again.
    m_opened = 0;
}

std::vector<PlotWindowSettings> TPlotWindows::Settings() const
{
    std::vector<PlotWindowSettings> windows;
    for (TPlotsForm *form : Windows()) {
        PlotWindowSettings window;
        window.Title = form->windowTitle();
        window.SpanSeconds = form->Layout().spanSeconds;
        for (const TPlotPane &pane : form->Layout().panes) {
            PlotPaneSettings settings;
            settings.LogScale = pane.logScale;
            settings.AutoRange = pane.autoRange;
            settings.Minimum = pane.minimum;
            settings.Maximum = pane.maximum;
            for (const TPlotTrace &trace : pane.traces) {
                settings.Signals << QString::fromStdString(trace.key.text());
                // Colours are parallel to Signals: both lists get one item per trace, and Apply
                // pairs them by index.
                settings.Colors << QColor::fromRgb(trace.color).name();
            }
            window.Panes.push_back(settings);
        }
        windows.push_back(window);
    }
    return windows;
}

void TPlotWindows::Apply(const std::vector<PlotWindowSettings> &windows)
{
    CloseAll();
    for (const PlotWindowSettings &window : windows) {
        TPlotsForm *form = NewWindow(window.Title);
        TPlotLayout &layout = form->Layout();
        // Written straight into the form's layout, without signals; AttachLayout below connects
        // the finished layout to the store.
        layout.spanSeconds = window.SpanSeconds;
        for (const PlotPaneSettings &settings : window.Panes) {
            TPlotPane pane;
            pane.logScale = settings.LogScale;
            pane.autoRange = settings.AutoRange;
            pane.minimum = settings.Minimum;
            pane.maximum = settings.Maximum;
            for (int i = 0; i < settings.Signals.size(); ++i) {
                TPlotTrace trace;
                if (!TPlotSignalKey::parse(settings.Signals[i].toStdString(), trace.key)) {
                    if (m_report)
                        m_report(QStringLiteral("Plot: \"%1\" names no signal as MESSAGE.SIGNAL; it is left out")
                                     .arg(settings.Signals[i]));
                    // The index still advances, so the remaining signals keep their own colours. A
                    // pane whose names all fail is still added, empty.
                    continue;
                }
                // value() gives an empty string when there are fewer colours than signals; that is
                // no valid colour, so the default is taken.
                const QColor color = QColor::fromString(settings.Colors.value(i));
                trace.color = color.isValid() ? color.rgb() & 0xffffff : TPlotLayout::defaultColor(layout.traceCount());
                pane.traces.push_back(trace);
            }
            layout.panes.push_back(std::move(pane));
        }
        form->AttachLayout();
    }
}
