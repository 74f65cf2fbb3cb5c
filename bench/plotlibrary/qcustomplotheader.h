// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// QCustomPlot's header, for a build with Qt's keywords turned off: it writes
// "signals:", "slots:" and "foreach", which this header spells for it.

#define signals Q_SIGNALS
#define slots Q_SLOTS
#define foreach Q_FOREACH
#include <qcustomplot.h>
#undef signals
#undef slots
#undef foreach
