// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A signal database read for the tool, its problems reported on standard
// error as "FILE:LINE:COLUMN: error|warning: ...".

#include "database/dbcreader.h"

#include <QString>

struct TToolDatabase {
    TDbReadResult result;   // database null when nothing could be loaded
    bool clean() const { return result.database && result.errorCount() == 0; }
};

// Reads fileName; reportProblems prints each problem found.
TToolDatabase loadDatabase(const QString &fileName, bool reportProblems = true);
