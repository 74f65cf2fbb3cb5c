// SPDX-License-Identifier: GPL-3.0-or-later
#include "decodecommand.h"

#include "textoutput.h"

int runDecode(const QStringList &databases, const QString &, const QString &)
{
    printError(QStringLiteral("%1: signal databases are not read yet").arg(databases.first()));
    return 1;
}
