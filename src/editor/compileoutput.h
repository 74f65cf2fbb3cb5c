// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the output pane lists of a compile: its first line, at most
// MaxListedMessages message lines, a line with the count of the messages left
// out, and the summary line. A script with a hundred thousand errors is
// listed at once and the first errors are the ones that matter.

#include <QStringList>

inline constexpr int MaxListedMessages = 1000;

// `lines` as the compile wrote them: "Compiling '...'", the messages, the summary.
QStringList listedCompileLines(const QStringList &lines, int maxMessages = MaxListedMessages);
