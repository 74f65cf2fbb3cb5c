/*
 * Writes each line as UTF-8 with a newline and flushes it at once, so a piped reader gets it
 * without delay.
 */
#include "consoleview.h"

#include <cstdio>

namespace {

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
    printLine(stdout, line);
}

void TConsoleView::showConnectionError(const QString &text)
{
    printError(QStringLiteral("Connection Error: ") + text);
}

void TConsoleView::reportError(const QString &message)
{
    // Nothing in this class clears the flag again; connection errors leave it unset.
    m_errorReported = true;
    printError(QStringLiteral("Error: ") + message);
}
