// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/messageposition.h"

// Cuts the number out by position: in "[Error] (12:5): x" the "(" is at 8 and the ":" at 11, so
// two characters from 9 give 12.
int messageLineNumber(const QString &line)
{
    if (line.size() < 12)
        return -1;
    if (!line.contains(QLatin1String("[Error]")) && !line.contains(QLatin1String("[Hint]"))
        && !line.contains(QLatin1String("[Warning]")))
        return -1;
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (open < 0 || colon < 0 || colon <= open)
        return -1;
    bool ok = false;
    const int number = QStringView(line).mid(open + 1, colon - open - 1).toInt(&ok, 10);
    // toInt accepts a sign, so negative numbers need their own test.
    if (!ok || number < 0)
        return -1;
    return number;
}
