// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// trelvano-log plot --db FILE [--db FILE ...] IN --signal MESSAGE.SIGNAL [--signal ...]
//   -o OUT.png|OUT.svg [--size WxH]: the signals of a log drawn as the plot
// window draws them, one pane per signal on a shared time axis, without a window.

#include <QSize>
#include <QString>
#include <QStringList>

// The exit code: 0, or 1 for bad input (a signal no database has is drawn as
// missing and reported) or an output that cannot be written.
int runPlot(const QStringList &databases, const QString &input, const QStringList &signalNames, const QString &output,
            QSize size);
