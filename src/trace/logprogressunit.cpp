// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/logprogressunit.h"

#include "trace/tracelogformat.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace {
constexpr int StepsBetweenClockReads = 256;
constexpr int ProgressRange = 1000;
} // namespace

TLogTransferProgress::TLogTransferProgress(QWidget *owner, const QString &label, int64_t expectedSteps)
    : m_owner(owner), m_label(label), m_expected(expectedSteps)
{
    m_clock.start();
}

// Defined here, where QProgressDialog is a complete type, as the unique_ptr needs in order to
// delete it.
TLogTransferProgress::~TLogTransferProgress() = default;

void TLogTransferProgress::step()
{
    // Steps can be very frequent, so the clock is read only on every 256th; a transfer of fewer
    // steps never shows the dialog.
    if (++m_steps % StepsBetweenClockReads == 0)
        pump();
}

void TLogTransferProgress::pump()
{
    const qint64 now = m_clock.elapsed();
    if (now - m_lastPumpMs < EventsEveryMs)
        return;
    m_lastPumpMs = now;
    if (!m_dialog && now >= ShowAfterMs) {
        m_dialog = std::make_unique<QProgressDialog>(m_label, QStringLiteral("Cancel"), 0, ProgressRange, m_owner);
        m_dialog->setObjectName(QStringLiteral("logProgressDialog"));
        m_dialog->setAccessibleName(m_label);
        m_dialog->setWindowTitle(QStringLiteral("Trelvano"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        // Without these two settings the dialog would hide or reset itself on reaching its
        // maximum, though the transfer may still be running.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    if (m_dialog) {
        // 5000 of 20000 steps give 250. The cap of 999 keeps the bar short of full when more steps
        // come than expected; with an unknown total the bar does not move.
        if (m_expected > 0)
            m_dialog->setValue(int(std::min<int64_t>(ProgressRange - 1, m_steps * ProgressRange / m_expected)));
        // The dialog is modal: only it takes input while the transfer runs.
        QCoreApplication::processEvents();
        if (m_dialog->wasCanceled())
            throw TLogTransferCancelled();
    } else {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
