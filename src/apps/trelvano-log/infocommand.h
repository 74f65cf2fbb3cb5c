// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// trelvano-log info FILE...: for a log its format, frame count, time span and
// identifiers with counts; for a signal database its messages, signals and
// every problem found.

#include <QStringList>

class TTextOutput;

// The exit code: 0, or 1 when a file could not be read whole.
int runInfo(const QStringList &files, TTextOutput &out);
