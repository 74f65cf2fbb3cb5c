// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/filedialogfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Holds one folder for the whole process: RememberFileDialogFolder stores it as an absolute path,
// and FileDialogFolder reads it.
QString &rememberedFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString FileDialogFolder()
{
    const QString &remembered = rememberedFolder();
    // The stored folder may have been deleted or unmounted since, so it is checked again on each
    // call.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RememberFileDialogFolder(const QString &fileOrFolder)
{
    if (fileOrFolder.isEmpty())
        return;
    const QFileInfo info(fileOrFolder);
    rememberedFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}
