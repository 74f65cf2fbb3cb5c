// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/dbproblem.h"

std::string TDbProblem::toString() const
{
    std::string s = file;
    if (line > 0) {
        s += ':' + std::to_string(line);
        if (column > 0)
            s += ':' + std::to_string(column);
    }
    if (!s.empty())
        s += ": ";
    s += severity == TDbSeverity::Error ? "error: " : "warning: ";
    s += message;
    return s;
}
