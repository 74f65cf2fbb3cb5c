// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a compiler message line points: "[Error] (12:5): Unknown identifier 'x'"
// names line 12 of the script. The output pane's double click jumps there.

#include <QString>

// The line number of a compiler message, or -1 when the line is no message of
// that shape: it must be at least 12 characters long, hold "[Error]", "[Hint]"
// or "[Warning]", and have a decimal number between its first "(" and its first
// ":" (which must come after that "("). A module path with a drive letter puts a
// ":" before the "(" and so gives no line.
int messageLineNumber(const QString &line);
