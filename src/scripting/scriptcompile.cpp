// Compiling a script file and reporting the result as lines.

#include "scripting/scriptengine.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

QString compileSummary(bool success, int messageCount)
{
    const QString count = QString::number(messageCount);
    if (success)
        return QStringLiteral("Compile successful (") + count
            + (messageCount == 1 ? QStringLiteral(" warning)") : QStringLiteral(" warnings)"));
    return QStringLiteral("Compile failed (") + count
        + (messageCount == 1 ? QStringLiteral(" error)") : QStringLiteral(" errors)"));
}

QString compiledScriptPath(const QString &fileName)
{
    // Only the extension of the last path component counts, as in "dir.x/script".
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 0 ? name.left(dot) : name;
    const QString folder = fileName.left(fileName.size() - name.size());
    return folder + stem + QStringLiteral(".trz");
}

bool CompileFile(TCustomPascalScript &script, const QString &fileName, TOutputLines *messages)
{
    if (messages)
        messages->Add(QStringLiteral("Compiling '") + QFileInfo(fileName).fileName() + QStringLiteral("'"));

    // A compiled script lying beside the source is stale after any compile.
    const QString trz = compiledScriptPath(fileName);
    if (QFileInfo::exists(trz))
        QFile::remove(trz);

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open file \"" + fileName + "\": " + file.errorString()).toStdString());
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(("Cannot read file \"" + fileName + "\": " + file.errorString()).toStdString());
    file.close();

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

bool CompileScriptFile(const QString &fileName, TOutputLines *messages)
{
    TCustomPascalScript script;
    script.Output = messages;
    return CompileFile(script, fileName, messages);
}
