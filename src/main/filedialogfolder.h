// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's file dialogs start: the folder of the last file chosen
// in one of them, or of the configuration opened or saved last; before any,
// the user's documents folder (the home folder where there is none). Never the
// program's own folder, which is where a start from a desktop menu leaves the
// working folder.

#include <QString>

QString FileDialogFolder();
// A file (or folder) the user chose or opened: the next dialog starts beside it.
void RememberFileDialogFolder(const QString &fileOrFolder);
