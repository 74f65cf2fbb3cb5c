// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editorarguments.h"

#include <QFileInfo>

namespace {
// Takes the database options out of an argument list and builds the same pairs again, so the list
// can be passed on.
const QString kDatabaseOption = QStringLiteral("--db");
}

bool takeDatabaseArguments(QStringList &args, QStringList &databases)
{
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] != kDatabaseOption) {
            rest << args[i];
            continue;
        }
        // args keeps its old content on this path, while databases may already hold files of
        // earlier pairs.
        if (i + 1 >= args.size())
            return false;
        databases << QFileInfo(args[++i]).absoluteFilePath();
    }
    args = rest;
    return true;
}

QStringList databaseArguments(const QStringList &databases)
{
    QStringList args;
    for (const QString &file : databases)
        args << kDatabaseOption << file;
    return args;
}
