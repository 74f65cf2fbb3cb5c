// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What trelvano-log info tells of a signal database.

#include <QString>

class TTextOutput;

// True for a file named .dbc, or one whose first statement is one of a DBC file.
bool looksLikeDatabase(const QString &fileName);
// Its messages, signals and every problem found; the exit code (1 when the
// file cannot be read or has errors).
int databaseInfo(const QString &fileName, TTextOutput &out);
