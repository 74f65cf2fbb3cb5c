// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the program responsive while a log file is read or written: handles
// pending events every few milliseconds and, once the transfer has taken half
// a second, shows a modal progress dialog whose Cancel abandons it (by throwing
// TLogTransferCancelled out of step()). Until the dialog shows, user input
// waits, so nothing can start a measurement or a second transfer meanwhile.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

class TLogTransferProgress final {
public:
    // expectedSteps: lines or messages the transfer will take, 0 when unknown.
    TLogTransferProgress(QWidget *owner, const QString &label, int64_t expectedSteps);
    ~TLogTransferProgress();
    TLogTransferProgress(const TLogTransferProgress &) = delete;
    TLogTransferProgress &operator=(const TLogTransferProgress &) = delete;

    // Once per line or message.
    void step();

    static constexpr int ShowAfterMs = 500;
    static constexpr int EventsEveryMs = 20;

private:
    void pump();

    QPointer<QWidget> m_owner;
    QString m_label;
    int64_t m_expected;
    int64_t m_steps = 0;
    QElapsedTimer m_clock;
    qint64 m_lastPumpMs = 0;
    std::unique_ptr<QProgressDialog> m_dialog;
};
