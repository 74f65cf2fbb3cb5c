// SPDX-License-Identifier: GPL-3.0-or-later
#include "databaseinfo.h"

#include "textoutput.h"

#include <QFile>
#include <QFileInfo>

bool looksLikeDatabase(const QString &fileName)
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("dbc"), Qt::CaseInsensitive) == 0)
        return true;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = file.read(4096);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    const QByteArray first = head.trimmed();
    for (const char *keyword : {"VERSION ", "VERSION\t", "NS_ ", "NS_:", "BU_:", "BU_ ", "BO_ "}) {
        if (first.startsWith(keyword))
            return true;
    }
    return false;
}

int databaseInfo(const QString &fileName, TTextOutput &)
{
    printError(QStringLiteral("%1: signal databases are not read yet").arg(fileName));
    return 1;
}
