// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot windows of the main window: View > New Plot Window opens docks
// titled "Plot 1", "Plot 2", ...; all share one sample store, fed from the
// message list 30 times a second, which keeps only the plotted signals.

#include "config/plotwindowssection.h"
#include "plots/plotsamplestore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QMainWindow;
class QDockWidget;
class QTimer;
class TMessageList;
class TPlotsForm;
class TSignalDatabases;

class TPlotWindows final : public QObject {
    Q_OBJECT
public:
    TPlotWindows(QMainWindow &main, const TMessageList &list, const TSignalDatabases &databases,
                 std::function<void(const QString &)> report);
    ~TPlotWindows() override;

    TPlotsForm *NewWindow(const QString &title = QString());
    // The plot windows open now, in the order they were opened.
    std::vector<TPlotsForm *> Windows() const;
    // Adds signals to the window used last, or to a new one.
    void AddSignals(const QStringList &names);
    // "MESSAGE.SIGNAL" of a signal of the loaded databases, found by its address.
    QString NameOfSignal(quint64 signalAddress) const;
    QStringList AvailableSignals() const;

    void MeasurementStarted();
    void MeasurementStopped();
    // The list was replaced (a loaded log) or the databases loaded anew: every sample is read again.
    void Reload();
    // Closes every window (a new configuration).
    void CloseAll();
    // The open windows as the configuration keeps them, and the windows of a loaded one.
    std::vector<PlotWindowSettings> Settings() const;
    void Apply(const std::vector<PlotWindowSettings> &windows);

    const TPlotSampleStore &Store() const { return m_store; }

Q_SIGNALS:
    void layoutChanged();

private:
    void tick();
    void feed();
    QDockWidget *dockOf(TPlotsForm *form) const;

    QMainWindow &m_main;
    const TMessageList &m_list;
    const TSignalDatabases &m_databases;
    std::function<void(const QString &)> m_report;
    TPlotSampleStore m_store;
    std::vector<QPointer<QDockWidget>> m_docks;
    QPointer<TPlotsForm> m_lastUsed;
    QTimer *m_timer = nullptr;
    bool m_live = false;
    int m_opened = 0;   // windows opened so far: the next title's number
};
