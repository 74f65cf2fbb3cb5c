// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a DBC file into a TSignalDatabase.
//
//   TDbReadResult r = readDbcFile("vehicle.dbc");
//   if (!r.database) { /* not readable or not a DBC: r.problems says why */ }
//   for (const TDbProblem& p : r.problems) report(p.toString());   // problems of a loaded file too
//
// The reader is lenient: a broken statement is reported with its line and column and skipped, the
// rest of the file loads. Text is UTF-8, or else Windows-1252 (converted to UTF-8); a BOM and any
// line ends are accepted.

#include "database/dbproblem.h"
#include "database/signaldatabase.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TDbReadResult {
    std::shared_ptr<TSignalDatabase> database;   // null when nothing could be loaded
    std::vector<TDbProblem> problems;            // in file order
    bool windows1252 = false;                    // the file was not UTF-8 and was read as Windows-1252
    // Statements read past on purpose (environment variables, signal groups, relation attributes,
    // signal types, categories, filters): keyword and count.
    std::vector<std::pair<std::string, int>> skippedStatements;
    int errorCount() const;
    int warningCount() const;
};

TDbReadResult readDbcFile(const std::string& path);
// fileName is only used in problems and as the database's fileName.
TDbReadResult readDbcText(std::string_view text, const std::string& fileName);
