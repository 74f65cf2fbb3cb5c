// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/applicationunit.h"

#include <QMessageBox>

#include <exception>

namespace {

// Routes exceptions to one report: notify catches those from event handlers, RunGuarded those from
// a function it is given. Both pass the text to ShowErrorReport, which calls the single
// process-wide reporter kept here or, while that is empty, opens a modal box.
std::function<void(const QString &)> &errorReporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowErrorReport(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("An unknown error occurred."));
    }
    // The handler's own result was lost with the exception, so Qt is told the event was not
    // handled.
    return false;
}

void ShowErrorReport(const QString &message)
{
    // An empty std::function tests false, which selects the message box.
    if (errorReporter()) {
        errorReporter()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void SetErrorReporter(std::function<void(const QString &)> reporter)
{
    errorReporter() = std::move(reporter);
}

bool RunGuarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        ShowErrorReport(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("An unknown error occurred."));
    }
    return false;
}
