// SPDX-License-Identifier: GPL-3.0-or-later
// Compiling a script file and reporting the result as lines.

#include "scripting/scriptengine.h"
#include "scripting/scriptsource.h"

#include <QFileInfo>

QString compileSummary(bool success, int messageCount)
{
    const QString count = QString::number(messageCount);
    if (success)
        return QStringLiteral("Compile successful (") + count
            + (messageCount == 1 ? QStringLiteral(" warning)") : QStringLiteral(" warnings)"));
    return QStringLiteral("Compile failed (") + count
        + (messageCount == 1 ? QStringLiteral(" error)") : QStringLiteral(" errors)"));
}

bool CompileFile(TCustomPascalScript &script, const QString &fileName, TOutputLines *messages)
{
    if (messages)
        messages->Add(QStringLiteral("Compiling '") + QFileInfo(fileName).fileName() + QStringLiteral("'"));

    QByteArray text = readScriptSource(fileName);

    // The language needs a main block; a script file holds declarations only
    // (one of its own is a compile error, so compiling never runs code).
    text += "begin end.";
    script.FileName = QFileInfo(fileName).fileName();
    const bool ok = script.compileText(text);

    if (messages) {
        for (int i = 0; i < script.messageCount(); ++i)
            messages->Add(TCustomPascalScript::messageLine(script.message(i)));
        messages->Add(compileSummary(ok, script.messageCount()));
    }
    return ok;
}

bool CompileScriptFile(const QString &fileName, TOutputLines *messages, const TDatabaseSet *databases)
{
    TCustomPascalScript script;
    script.Output = messages;
    script.SetDatabases(databases);
    return CompileFile(script, fileName, messages);
}
