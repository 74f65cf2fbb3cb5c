// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A signal database read for the tool, its problems reported on standard
// error as "FILE:LINE:COLUMN: error|warning: ...".

#include "database/databaseset.h"
#include "database/dbcreader.h"

#include <QString>
#include <QStringList>

struct TToolDatabase {
    TDbReadResult result;   // database null when nothing could be loaded
    bool clean() const { return result.database && result.errorCount() == 0; }
};

// Reads fileName; reportProblems prints each problem found.
TToolDatabase loadDatabase(const QString &fileName, bool reportProblems = true);

// Reads every file into set, in order (the first one wins an identifier several
// define), reporting problems and identifiers taken. False, reported, when a
// file is no database at all; clean tells whether every file read without error.
bool loadDatabaseSet(const QStringList &fileNames, TDatabaseSet &set, bool &clean);
