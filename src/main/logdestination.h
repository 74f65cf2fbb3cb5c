// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a log file can be written where a run is asked to write it, checked
// before the measurement starts, so that no run is recorded for nothing.

#include <QList>
#include <QString>

// A file of the run that a log must never overwrite.
struct TProtectedFile {
    QString path;
    QString role; // what it is, as the refusal says: "the configuration file"
};

// Empty when the log can go to fileName; otherwise why not ("is a folder",
// "the folder does not exist", "permission denied", "not a regular file", or
// "is " and the role of a protected file, also when named another way). The
// file is neither created nor changed.
QString logDestinationProblem(const QString &fileName, const QList<TProtectedFile> &protectedFiles);
