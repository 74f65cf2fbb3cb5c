// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the measurement control does to windows, as a small interface: the main
// window implements it over its actions, trace window, status bar and message
// boxes; trelvano-run implements it for the console. All calls come on the main
// thread.

#include <QChar>
#include <QString>

class TMeasurementView {
public:
    virtual ~TMeasurementView() = default;

    // The measurement switched between stopped and running: actMeasureStart is
    // enabled when stopped and actMeasureStop when running; actTraceLoadLog and
    // actTraceClear only when stopped; actTraceSaveLog only when stopped and the
    // trace grid holds at least one row.
    virtual void setMeasurementActions(bool running) = 0;
    // Removes the check mark of actTracePause (the trace is never paused at a
    // start or stop).
    virtual void uncheckTracePause() = 0;

    // The trace window's hooks.
    virtual void traceMeasurementStarted() = 0;
    virtual void traceMeasurementStopped() = 0;
    virtual void traceRebuild() = 0;
    virtual void traceResetView() = 0;
    virtual bool tracePaused() const = 0;

    // Status bar. Panels: 1 "Tx: n", 2 "Rx: n", 4 running time "hh:nn:ss",
    // 5 "Busload n%". The running indicator is the caption of pnlRunningIndicator.
    virtual void setStatusPanelText(int panel, const QString &text) = 0;
    virtual void setRunningIndicator(QChar indicator) = 0;

    // The "Connection Error" box: warning icon, a single OK button.
    virtual void showConnectionError(const QString &text) = 0;
    // The application's general error report for an exception nobody caught
    // (a driver constructor refusing its hardware, a script runtime error in
    // "OnStart" or "OnKey", a script file that cannot be read).
    virtual void reportError(const QString &message) = 0;

    // Scripts whose files were gone left the script list at a start: the
    // configuration is marked modified and the explorer's tree rebuilt.
    virtual void scriptListChanged() = 0;

    // The log replays moved on (every half second while running) or ended
    // (after the stop): the explorer shows where they are.
    virtual void replayPositionsChanged() {}

    // The open configuration's file name, "Untitled" for one without a file;
    // the folder of an existing one becomes the current directory at a start.
    virtual QString configFileName() const = 0;
};

// A view that shows nothing: for programs and tests without windows, which
// override only what they want to see.
class TSilentMeasurementView : public TMeasurementView {
public:
    void setMeasurementActions(bool) override {}
    void uncheckTracePause() override {}
    void traceMeasurementStarted() override {}
    void traceMeasurementStopped() override {}
    void traceRebuild() override {}
    void traceResetView() override {}
    bool tracePaused() const override { return false; }
    void setStatusPanelText(int, const QString &) override {}
    void setRunningIndicator(QChar) override {}
    void showConnectionError(const QString &) override {}
    void reportError(const QString &) override {}
    void scriptListChanged() override {}
    QString configFileName() const override { return QStringLiteral("Untitled"); }
};
