// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// QScintilla's headers, for a build with Qt's keywords turned off: they
// write "signals:" and "slots:", which this header spells for them. Include
// every Qsci header through here.

#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots
