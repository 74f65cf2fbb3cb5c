// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the user manual lies: in help/html beside the program in a build tree,
// in share/doc/trelvano/html beside its bin folder when it is installed (any
// prefix: /usr, /usr/local, a private folder).

#include <QString>

// The manual's folder for a program in programFolder: the first of the two
// places that holds the contents page; the build tree's one when neither does,
// so that the message about a missing page names a sensible place.
QString ManualFolder(const QString &programFolder);

// The file of a help keyword ("HTML/UserManual.html" or just "UserManual.html")
// in the manual of the running program.
QString ManualPagePath(const QString &keyword);
