// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/manualfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef TRELVANO_MANUAL_FROM_BINDIR
// Taken relative to the program's folder, not the working directory; a build that defines the
// macro itself replaces this default.
#define TRELVANO_MANUAL_FROM_BINDIR "../share/doc/trelvano/html"
#endif

QString ManualFolder(const QString &programFolder)
{
    const QDir folder(programFolder);
    const QString buildTree = folder.filePath(QStringLiteral("help/html"));
    // cleanPath folds the ".." by text alone, so /usr/bin gives /usr/share/doc/trelvano/html
    // whether or not that folder exists.
    const QString installed = QDir::cleanPath(folder.filePath(QStringLiteral(TRELVANO_MANUAL_FROM_BINDIR)));
    for (const QString &candidate : {buildTree, installed}) {
        if (QFileInfo(QDir(candidate).filePath(QStringLiteral("UserManual.html"))).isFile())
            return candidate;
    }
    return buildTree;
}

QString ManualPagePath(const QString &keyword)
{
    QString page = keyword;
    // The prefix matches in any letter case and is five characters long: "html/UserManual.html"
    // becomes "UserManual.html".
    if (page.startsWith(QStringLiteral("HTML/"), Qt::CaseInsensitive))
        page = page.mid(5);
    // The page itself is not looked for, so the returned path may name a missing file.
    return QDir(ManualFolder(QCoreApplication::applicationDirPath())).filePath(page);
}
