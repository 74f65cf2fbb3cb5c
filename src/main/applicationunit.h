// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object of the window programs: an exception that no one caught
// in an event handler ends up in the general error report (an error box with the
// exception's message) and the program goes on. Also the process-wide number
// format: "." as the decimal separator whatever the user's regional settings.

#include <QApplication>

#include <functional>

class TApplication final : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Shows the general error report: an error box with the message, or what a test installed.
void ShowErrorReport(const QString &message);
// Replaces the error box (tests); an empty function restores it.
void SetErrorReporter(std::function<void(const QString &)> reporter);

// Runs a handler; an exception it throws goes to the general error report.
// Returns false when one was caught.
bool RunGuarded(const std::function<void()> &handler);
