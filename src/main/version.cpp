#include "main/version.h"

QString GetVersionNumber()
{
    return QStringLiteral("%1.%2").arg(VersionMajor).arg(VersionMinor, 2, 10, QLatin1Char('0'));
}

QString GetVersionText(const QString &programName)
{
    return programName + QStringLiteral(" version ") + GetVersionNumber();
}

QString GetWelcomeText(const QString &programName)
{
    return QStringLiteral("Welcome to ") + GetVersionText(programName) + QLatin1Char('.');
}
