// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/scripteditorlauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace {

QString executableFileName(const QString &program)
{
#ifdef Q_OS_WIN
    return program + QStringLiteral(".exe");
#else
    return program;
#endif
}

QString lineBreak()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

} // namespace

QString scriptEditorFileName()
{
    return executableFileName(QStringLiteral("Quillotra"));
}

QString scriptEditorPath()
{
    // Based on the executable's folder, not the current directory, so the result does not depend
    // on where the program was started. Whether the file exists is not checked here.
    return QDir(QCoreApplication::applicationDirPath()).filePath(scriptEditorFileName());
}

QString scriptEditorMissingText()
{
    return QStringLiteral("Cannot find ") + scriptEditorFileName() + QStringLiteral(".") + lineBreak()
        + QStringLiteral("Make sure it in the same directory as ") + executableFileName(QStringLiteral("Trelvano"))
        + QStringLiteral(".");
}

bool startScriptEditor(const QString &editor, const QString &script, const QStringList &databases)
{
    // Arguments stay separate list entries, so a path with spaces needs no quoting. Script a with
    // databases b and c gives: a --db b --db c.
    QStringList args{script};
    for (const QString &database : databases)
        args << QStringLiteral("--db") << database;
    return QProcess::startDetached(editor, args);
}
