// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DBC statement parser behind readDbcText: fills a database from UTF-8 text, reports problems
// into the result, and returns the number of DBC statements recognised (0: not a DBC file).

#include "database/dbcreader.h"

#include <string_view>

int readDbcStatements(std::string_view text, TSignalDatabase& database, TDbReadResult& result);
