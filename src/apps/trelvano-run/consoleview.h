// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The measurement's view in a console: every output-window line goes to
// standard output as it is added, through a bounded buffer that a stalled
// reader cannot block; message boxes and error reports go to standard error;
// the status bar and the trace window are not shown.

#include "main/linewriter.h"
#include "main/measurementview.h"
#include "main/outputlines.h"

class TConsoleView final : public TSilentMeasurementView, public TOutputLinesObserver {
public:
    explicit TConsoleView(const QString &configFileName) : m_configFileName(configFileName), m_out(1) {}

    // Waits (a bounded time) for standard output to take the queued lines;
    // then says on standard error how many lines it did not take.
    void finishOutput();

    // True once the general error report was used.
    bool errorReported() const { return m_errorReported; }

    // TOutputLinesObserver
    void outputLineAdded(const QString &line) override;
    void outputLinesCleared() override {}

    // TSilentMeasurementView
    void showConnectionError(const QString &text) override;
    void reportError(const QString &message) override;
    QString configFileName() const override { return m_configFileName; }

private:
    QString m_configFileName;
    TLineWriter m_out; // standard output
    bool m_errorReported = false;
};

// One line on standard error.
void printError(const QString &line);
