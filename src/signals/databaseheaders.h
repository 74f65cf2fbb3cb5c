// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signal database headers the windows' signal layer uses.

#include "database/databaseset.h"
#include "database/dbcreader.h"
#include "database/messagedecoder.h"
#include "database/signaldatabase.h"
#include "database/signalencoder.h"
