// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/compileoutput.h"

// Cuts the list in the middle and keeps both ends: 1002 messages with a limit of 1000 come back as
// 1003 lines.
QStringList listedCompileLines(const QStringList &lines, int maxMessages)
{
    // First line and summary around the messages.
    const qsizetype messages = lines.size() - 2;
    // An empty list counts as -2 messages and is returned unchanged.
    if (messages <= maxMessages)
        return lines;
    QStringList listed = lines.mid(0, 1 + maxMessages);
    const qsizetype left = messages - maxMessages;
    listed.append(QStringLiteral("... %1 more message%2 not listed").arg(left).arg(left == 1 ? "" : "s"));
    listed.append(lines.last());
    return listed;
}
