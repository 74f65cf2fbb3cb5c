// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/logdestination.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The same file, also through another name (a link, "..", a hard link).
bool sameFile(const QFileInfo &a, const QString &b)
{
#ifdef Q_OS_UNIX
    // Device and inode number together identify a file whatever name led to it; if either stat
    // fails, the two count as different.
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a.absoluteFilePath()).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
    return a.canonicalFilePath().compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#endif
}

bool writable(const QString &path)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
#else
    return QFileInfo(path).isWritable();
#endif
}

} // namespace

QString logDestinationProblem(const QString &fileName, const QList<TProtectedFile> &protectedFiles)
{
    const QFileInfo info(fileName);
    if (info.exists()) {
        // A folder is told apart first, because isFile() is false for it too and the answer would
        // be less exact.
        if (info.isDir())
            return QStringLiteral("is a folder");
        if (!info.isFile())
            return QStringLiteral("not a regular file");
        // Protected files are compared before the permission is tested, so a read-only
        // configuration file is still refused by its role.
        for (const TProtectedFile &file : protectedFiles) {
            if (sameFile(info, file.path))
                return QStringLiteral("is ") + file.role;
        }
        return writable(info.absoluteFilePath()) ? QString() : QStringLiteral("permission denied");
    }
    // A file yet to be created needs a writable folder instead; for "runs/a.log" that is "runs"
    // below the working folder.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the folder does not exist");
    return writable(folder.absoluteFilePath()) ? QString() : QStringLiteral("permission denied");
}
