// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A problem found while reading or combining signal databases, for the user.
//
//   for (const TDbProblem& p : result.problems) std::cerr << p.toString() << '\n';
//   // vehicle.dbc:12:5: error: ...

#include <string>

enum class TDbSeverity { Warning, Error };   // Error: the statement was not loaded; Warning: loaded with doubt

struct TDbProblem {
    std::string file;
    int line = 0;     // 1-based; 0 when the problem has no place in a file
    int column = 0;   // 1-based, in characters
    TDbSeverity severity = TDbSeverity::Warning;
    std::string message;

    // "file:line:column: error: message"
    std::string toString() const;
};
