// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signal database headers for code that also uses Qt: Qt's "signals"
// keyword is a macro, and a database message has a member of that name. Qt
// code includes the database through here and reads a message's signals with
// SignalsOf.

#pragma push_macro("signals")
#undef signals
#include "database/databaseset.h"
#include "database/dbcreader.h"
#include "database/messagedecoder.h"
#include "database/signaldatabase.h"
#include "database/signalencoder.h"

#include <span>

inline std::span<const TDbSignal> SignalsOf(const TDbMessage &message)
{
    return message.signals;
}
#pragma pop_macro("signals")
