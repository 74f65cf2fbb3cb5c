// SPDX-License-Identifier: GPL-3.0-or-later
#include "databaseload.h"

#include "textoutput.h"

#include <QFile>
#include <QFileInfo>

// Reads DBC files for the commands, one alone or several into a TDatabaseSet. A folder becomes an
// error in the problem list, so callers treat it like any other failed read. loadDatabaseSet goes
// through the files in order and stops at the first one that yields no database.
TToolDatabase loadDatabase(const QString &fileName, bool reportProblems)
{
    TToolDatabase loaded;
    if (QFileInfo(fileName).isDir()) {
        TDbProblem problem;
        problem.file = fileName.toStdString();
        problem.severity = TDbSeverity::Error;
        problem.message = "is a folder, not a file";
        loaded.result.problems.push_back(problem);
    } else {
        loaded.result = readDbcFile(QFile::encodeName(fileName).toStdString());
        for (TDbProblem &problem : loaded.result.problems)
            problem.file = fileName.toStdString();  // as the user wrote it, in the local encoding's stead
    }
    if (reportProblems) {
        for (const TDbProblem &problem : loaded.result.problems)
            printError(QString::fromStdString(problem.toString()));
    }
    return loaded;
}

bool loadDatabaseSet(const QStringList &fileNames, TDatabaseSet &set, bool &clean)
{
    clean = true;
    for (const QString &file : fileNames) {
        TToolDatabase loaded = loadDatabase(file);
        if (!loaded.result.database) {
            printError(QStringLiteral("%1: not a signal database trelvano-log can read").arg(file));
            return false;
        }
        clean = clean && loaded.clean();
        // Problems that come from adding to the set are printed but leave clean as it was: it
        // speaks only of reading the files.
        for (const TDbProblem &problem : set.add(loaded.result.database))
            printError(QString::fromStdString(problem.toString()));
    }
    return true;
}
