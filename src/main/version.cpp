// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/version.h"

// Builds the programs' version and legal texts from the constants in the header; the welcome line
// wraps the version text, which wraps the number, so a new number reaches all three.
QString GetVersionNumber()
{
    // The padding makes minor 5 read 1.05, distinct from 1.50.
    return QString::number(VersionMajor) + QLatin1Char('.') + QString::number(VersionMinor).rightJustified(2, QLatin1Char('0'));
}

QString GetVersionText(const QString &programName)
{
    return programName + QStringLiteral(" version ") + GetVersionNumber();
}

QString GetWelcomeText(const QString &programName)
{
    return QStringLiteral("Welcome to ") + GetVersionText(programName) + QLatin1Char('.');
}

QString CopyrightText()
{
    return QStringLiteral("Copyright \u00A9 2026 the Trelvano developers.");
}

QString LicenceText()
{
    return QStringLiteral("Licensed under the GNU General Public License, version 3 or later.");
}
