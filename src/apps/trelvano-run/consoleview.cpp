// SPDX-License-Identifier: GPL-3.0-or-later
#include "consoleview.h"

#include <cstdio>

namespace {

// Routes the output of a run: output-window lines go to the queue of m_out, while errors are
// written and flushed to standard error at once. finishOutput() belongs after the last
// outputLineAdded(), since it drains the queue and then reports the lines lost.
void printLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void printError(const QString &line)
{
    printLine(stderr, line);
}

void TConsoleView::outputLineAdded(const QString &line)
{
    m_out.writeLine(line);
}

void TConsoleView::finishOutput()
{
    m_out.finish(1000); // a reader that takes nothing for a second has stalled
    if (const uint64_t dropped = m_out.droppedLines())
        printError(QStringLiteral("[ERROR] %1 output lines were not written: standard output did not take them.")
                       .arg(dropped));
}

void TConsoleView::showConnectionError(const QString &text)
{
    printError(QStringLiteral("Connection Error: ") + text);
}

void TConsoleView::reportError(const QString &message)
{
    // Only this report sets the flag; a connection error leaves errorReported() unchanged.
    m_errorReported = true;
    printError(QStringLiteral("Error: ") + message);
}
